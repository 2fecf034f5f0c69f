// The compression tool's window: a source and a destination path, the statistics frame, and the
// Compress and Decompress buttons. Win32.
#pragma once

#include <string>

#include "forms/tables.h"
#include "forms/win32/form.h"

namespace squeezer {

extern const forms::FormSpec kForm1;

// Each click reads one whole file, runs the codec on it, shows sizes, ratio and the codec's time, writes
// the result and confirms with a message box; any failure ends the click with the failure box. The
// window keeps no data between clicks: every click has its own codec instance and buffer.
class Form1 : public forms::Form {
 public:
  Form1();

  void Command1_Click();  // Compress: Text1(0) into Text1(1)
  void Command2_Click();  // Decompress: Text1(1) into Text1(0) + ".bak"

 private:
  enum class Direction { Compress, Decompress };
  void Run(Direction direction);
  void Fail(const std::string& description);
};

}  // namespace squeezer
