// The installer's numbered message boxes of the installation: their texts, built in one place from one
// table. Portable: texts are UTF-8, as the window layer shows them.
#pragma once

#include <string>

#include "packformat/rules.h"

namespace install {

// The numbers the boxes show ("Ошибка №05").
enum class ErrorBox {
  NotCopied = 5,    // a packed file could not be copied into the target folder
  NotUnpacked = 6,  // the copied file could not be unpacked into the final file
  UnsafeName = 7,   // a file or library name of the pack would leave the target folder; name: that name
  RegistryNotWritten = 8,  // a registry value the pack's rules refuse (packformat::CheckRegistryEntry) is
                           // not written; name: the value's key and name, value: its text
};

// The whole text of the box: "Внимание! Ошибка №NN! ...", naming what it is about where the box has a
// subject, and ending with the remark that work may go on normally, since the installation does go on
// after each of them. For box 08 it is the text of a value that is no number.
std::string ErrorText(ErrorBox error, const std::string& name = "", const std::string& value = "");

// Box 08 for a registry value that is not written, of any fault of packformat::CheckRegistryEntry: for a
// value that is no number the text ErrorText gives, else one that says the fault. `name` is the value's
// key and name, `part` the finding's part, both UTF-8.
std::string RegistryErrorText(packformat::Fault fault, const std::string& name, const std::string& part);

}  // namespace install
