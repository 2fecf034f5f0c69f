// What steps 2 and 3 share: a one-line list that takes files dropped from the shell, the label of the
// names added so far, and "Очистить". Win32.
#pragma once

#include <string>
#include <vector>

#include "forms/win32/form.h"

namespace kitwright {

inline constexpr char kPlaceholder[] = "<сюда>";
inline constexpr char kAddedFiles[] = "Добавленные файлы:";

class DropStep : public forms::Form {
 public:
  explicit DropStep(const forms::FormSpec& spec);

  // The full paths in `List1` from item 1 on (item 0 is the placeholder), UTF-8.
  std::vector<std::string> paths();

  // Files dropped on `List1`, in the order the shell gives them: each path is appended (and passed to
  // Added), and its name is added to `Label3`. A drop without files changes nothing.
  void List1_Drop(const std::vector<std::string>& files);
  // "Очистить": the label and the list as they were at load.
  void Command2_Click();

 protected:
  // Each path after it is appended to this step's list.
  virtual void Added(const std::string&) {}
};

}  // namespace kitwright
