// The module `Registry`. Win32.
#include "install/win32/registry.h"

#include <windows.h>

#include "text/win32/encoding.h"

namespace install {

namespace {

// The registry keeps texts in UTF-16: a string value's code page 1251 bytes are handed over as the
// characters they stand for, so a Russian pack writes the same value on every system.
void Write(std::int32_t hive, const std::string& keyPath, const std::string& valueName, const RegistryValue& value) {
  // 0 is what the description gives for a hive name it does not know: no root key, nothing written.
  if (hive == 0) return;
  const HKEY root = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(hive)));
  HKEY key = nullptr;
  if (RegCreateKeyW(root, text::AnsiToWide(keyPath).c_str(), &key) != ERROR_SUCCESS) return;
  const std::wstring name = text::AnsiToWide(valueName);
  // Results are not looked at: the writers report nothing.
  if (value.type == kRegSz) {
    const std::string ansi(value.bytes.begin(), value.bytes.end() - (value.bytes.empty() ? 0 : 1));
    const std::wstring data = text::AnsiToWide(ansi);
    (void)RegSetValueExW(key, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  } else {
    (void)RegSetValueExW(key, name.c_str(), 0, value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
  }
  (void)RegCloseKey(key);
}

}  // namespace

void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                    const std::string& data) {
  Write(hive, keyPath, valueName, StringValue(data));
}

void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName, std::int32_t data) {
  Write(hive, keyPath, valueName, DwordValue(data));
}

void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName, std::int32_t data) {
  Write(hive, keyPath, valueName, BinaryValue(data));
}

void Registry::RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              const std::string& data) {
  install::RegWriteString(hive, keyPath, valueName, data);
}

void Registry::RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                             std::int32_t data) {
  install::RegWriteDword(hive, keyPath, valueName, data);
}

void Registry::RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              std::int32_t data) {
  install::RegWriteBinary(hive, keyPath, valueName, data);
}

}  // namespace install
