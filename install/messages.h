// The installer's numbered message boxes of the installation: their texts, built in one place from one
// table. Portable: texts are UTF-8, as the window layer shows them.
#pragma once

#include <string>

namespace install {

// The numbers the boxes show ("Ошибка №05").
enum class ErrorBox {
  NotCopied = 5,    // a packed file could not be copied into the target folder
  NotUnpacked = 6,  // the copied file could not be unpacked into the final file
  UnsafeName = 7,   // a file or library name of the pack would leave the target folder; name: that name
  NotANumber = 8,   // a DWORD or binary registry value is not a 32-bit whole number; name: the value's
                    // key and name, value: its text
};

// The whole text of the box: "Внимание! Ошибка №NN! ...", naming what it is about where the box has a
// subject, and ending with the remark that work may go on normally, since the installation does go on
// after each of them.
std::string ErrorText(ErrorBox error, const std::string& name = "", const std::string& value = "");

}  // namespace install
