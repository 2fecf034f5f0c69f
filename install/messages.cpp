// The installer's numbered message boxes. Portable.
#include "install/messages.h"

namespace install {

namespace {

// "{name}" and "{value}" stand for the subject of the box.
struct BoxText {
  ErrorBox error;
  const char* text;
};

// Each text ends with a space because Framed joins its closing remark directly to it. Boxes 05 and
// 06 hold no marks, so a name passed for them doesn't appear.
const BoxText kErrors[] = {
    {ErrorBox::NotCopied, "Файл НЕ скопирован. Вероятно, сбой при обращении к файловой системе. "},
    {ErrorBox::NotUnpacked, "Неудача при распаковке. Что-то пошло ужасно не так. "},
    {ErrorBox::UnsafeName,
     "Недопустимое имя файла в описании пакета: «{name}». Файл пропущен, ничего вне папки установки не "
     "изменено. "},
    {ErrorBox::RegistryNotWritten,
     "Значение «{value}» параметра реестра {name} не является целым числом от -2147483648 до 2147483647. "
     "Параметр НЕ записан. "},
};

// Replaces the first occurrence only; a text without the mark stays as it is.
void Put(std::string& text, const std::string& mark, const std::string& by) {
  const auto at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), by);
}

// The box's frame around its own text: its number before, the remark that work may go on after.
std::string Framed(ErrorBox error, const std::string& own) {
  const int number = static_cast<int>(error);
  std::string text = "Внимание! Ошибка №";
  // Two digits, zero-padded: 5 gives "05", 12 would give "12"; from 100 on the hundreds would be
  // lost.
  text += static_cast<char>('0' + number / 10 % 10);
  text += static_cast<char>('0' + number % 10);
  text += "! ";
  return text + own + "Возможно нормальное продолжение работы";
}

}  // namespace

std::string ErrorText(ErrorBox error, const std::string& name, const std::string& value) {
  std::string own;
  // An error without a row in the table leaves `own` empty, and the box then shows just its number
  // and the closing remark.
  for (const BoxText& box : kErrors) {
    if (box.error != error) continue;
    own = box.text;
    // The name goes in first: in box 08 {value} stands before {name}, so a value containing
    // "{name}" would otherwise catch the name itself.
    Put(own, "{name}", name);
    Put(own, "{value}", value);
  }
  return Framed(error, own);
}

std::string RegistryErrorText(packformat::Fault fault, const std::string& name, const std::string& part) {
  // The table's wording fits only a value that is no number, with `part` as that value; other
  // faults get FaultText's words under the same number 08.
  if (fault == packformat::Fault::RegistryNumber) return ErrorText(ErrorBox::RegistryNotWritten, name, part);
  return Framed(ErrorBox::RegistryNotWritten,
                "Параметр реестра " + name + " НЕ записан: " + packformat::FaultText(fault, part) + ". ");
}

}  // namespace install
