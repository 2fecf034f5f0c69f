// What steps 2 and 3 share. Win32.
#include "kitwright/dropstep.h"

#include "packformat/description.h"

namespace kitwright {

// Keeps two views of the same drops in step: full paths in List1 and bare file names in Label3.
// The constructor ties a drop on the list and a click on Command2 to their handlers. A drop
// appends to both views, the click resets both, and paths() reads the list back.
DropStep::DropStep(const forms::FormSpec& spec) : forms::Form(spec) {
  OnFilesDropped("List1", [this](const std::vector<std::string>& files) { List1_Drop(files); });
  OnClick("Command2", [this] { Command2_Click(); });
}

std::vector<std::string> DropStep::paths() {
  forms::ListBox& list = listBox("List1");
  std::vector<std::string> items;
  // Starts at 1 because item 0 is the placeholder; a list holding nothing else gives an empty
  // result.
  for (int i = 1; i < list.Count(); ++i) items.push_back(list.Item(i));
  return items;
}

void DropStep::List1_Drop(const std::vector<std::string>& files) {
  forms::Label& added = label("Label3");
  for (const std::string& path : files) {
    listBox("List1").AddItem(path);
    Added(path);
    const std::string text = added.Text();
    // The bare heading marks the first name, which follows a space; later names follow a comma:
    // "Добавленные файлы: a.exe, b.dll".
    added.SetText(text + (text == kAddedFiles ? " " : ", ") + packformat::FileNameOf(path));
  }
}

void DropStep::Command2_Click() {
  label("Label3").SetText(kAddedFiles);
  forms::ListBox& list = listBox("List1");
  list.Clear();
  // Without the placeholder back at item 0, paths() would skip the first file dropped after a
  // clear.
  list.AddItem(kPlaceholder);
}

}  // namespace kitwright
