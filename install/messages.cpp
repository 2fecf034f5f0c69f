// The installer's numbered message boxes. Portable.
#include "install/messages.h"

namespace install {

namespace {

// "{name}" and "{value}" stand for the subject of the box.
struct BoxText {
  ErrorBox error;
  const char* text;
};

const BoxText kErrors[] = {
    {ErrorBox::NotCopied, "Файл НЕ скопирован. Вероятно, сбой при обращении к файловой системе. "},
    {ErrorBox::NotUnpacked, "Неудача при распаковке. Что-то пошло ужасно не так. "},
    {ErrorBox::UnsafeName,
     "Недопустимое имя файла в описании пакета: «{name}». Файл пропущен, ничего вне папки установки не "
     "изменено. "},
    {ErrorBox::NotANumber,
     "Значение «{value}» параметра реестра {name} не является целым числом от -2147483648 до 2147483647. "
     "Параметр НЕ записан. "},
};

void Put(std::string& text, const std::string& mark, const std::string& by) {
  const auto at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), by);
}

}  // namespace

std::string ErrorText(ErrorBox error, const std::string& name, const std::string& value) {
  const int number = static_cast<int>(error);
  std::string text = "Внимание! Ошибка №";
  text += static_cast<char>('0' + number / 10 % 10);
  text += static_cast<char>('0' + number % 10);
  text += "! ";
  for (const BoxText& box : kErrors) {
    if (box.error != error) continue;
    std::string own = box.text;
    Put(own, "{name}", name);
    Put(own, "{value}", value);
    text += own;
  }
  return text + "Возможно нормальное продолжение работы";
}

}  // namespace install
