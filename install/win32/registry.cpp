// The module `Registry`. Win32.
#include "install/win32/registry.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "text/win32/encoding.h"

namespace install {

namespace {

HKEY Root(std::int32_t hive) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(hive)));
}

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  OpenKey(std::int32_t hive, const std::string& keyPath, REGSAM access) {
    if (hive == 0 || RegOpenKeyExW(Root(hive), text::AnsiToWide(keyPath).c_str(), 0, access, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~OpenKey() {
    if (key_ != nullptr) (void)RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

bool Gone(LONG result) { return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND; }

bool IsText(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A value's bytes as the registry keeps them: texts in UTF-16 (the packs' code page bytes turned into the
// characters they stand for), a value read as kept in UTF-16 as it was, anything else as it is.
std::vector<BYTE> Stored(const RegistryValue& value) {
  if ((value.type & kStoredAsUtf16) != 0 || !IsText(value.type)) return {value.bytes.begin(), value.bytes.end()};
  const std::wstring wide = text::AnsiToWide(std::string(value.bytes.begin(), value.bytes.end()));
  const auto* first = reinterpret_cast<const BYTE*>(wide.data());
  return {first, first + wide.size() * sizeof(wchar_t)};
}

// The registry's bytes of a value of `type` as the installer holds them: texts in the packs' code page
// when it holds every character, else kept in UTF-16 with kStoredAsUtf16 added to the type.
RegistryValue Held(DWORD type, std::vector<std::uint8_t> bytes) {
  if (!IsText(type)) return RegistryValue{type, std::move(bytes)};
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  if (std::optional<std::string> ansi = text::WideToAnsiExact(wide); ansi && bytes.size() % sizeof(wchar_t) == 0) {
    return RegistryValue{type, std::vector<std::uint8_t>(ansi->begin(), ansi->end())};
  }
  return RegistryValue{type | kStoredAsUtf16, std::move(bytes)};
}

void Write(std::int32_t hive, const std::string& keyPath, const std::string& valueName, const RegistryValue& value) {
  // 0 is what the description gives for a hive name it does not know: no root key, nothing written.
  if (hive == 0) return;
  HKEY key = nullptr;
  if (RegCreateKeyW(Root(hive), text::AnsiToWide(keyPath).c_str(), &key) != ERROR_SUCCESS) return;
  // Results are not looked at: the writers report nothing.
  const std::vector<BYTE> bytes = Stored(value);
  (void)RegSetValueExW(key, text::AnsiToWide(valueName).c_str(), 0, value.type, bytes.data(),
                       static_cast<DWORD>(bytes.size()));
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

std::optional<RegistryValue> Registry::ReadValue(std::int32_t hive, const std::string& keyPath,
                                                const std::string& valueName) {
  const OpenKey key(hive, keyPath, KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  // The value may grow between asking its size and reading it (another program writing it): ask again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring name = text::AnsiToWide(valueName);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    const LONG read = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, bytes.empty() ? nullptr : bytes.data(),
                                       &size);
    if (read == ERROR_MORE_DATA) continue;
    if (read != ERROR_SUCCESS) return std::nullopt;
    bytes.resize(size);
    return Held(type, std::move(bytes));
  }
  return std::nullopt;
}

bool Registry::KeyExists(std::int32_t hive, const std::string& keyPath) {
  return static_cast<bool>(OpenKey(hive, keyPath, KEY_QUERY_VALUE));
}

bool Registry::SetValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                        const RegistryValue& value) {
  if (hive == 0) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(Root(hive), text::AnsiToWide(keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::vector<BYTE> bytes = Stored(value);
  const LONG result = RegSetValueExW(key, text::AnsiToWide(valueName).c_str(), 0, value.type & ~kStoredAsUtf16,
                                     bytes.data(), static_cast<DWORD>(bytes.size()));
  (void)RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool Registry::DeleteValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName) {
  if (hive == 0) return false;
  const OpenKey key(hive, keyPath, KEY_SET_VALUE);
  if (!key) return !KeyExists(hive, keyPath);
  return Gone(RegDeleteValueW(key.get(), text::AnsiToWide(valueName).c_str()));
}

bool Registry::DeleteEmptyKey(std::int32_t hive, const std::string& keyPath) {
  if (hive == 0 || keyPath.empty()) return false;
  {
    const OpenKey key(hive, keyPath, KEY_QUERY_VALUE);
    if (!key) return !KeyExists(hive, keyPath);
    DWORD subkeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys != 0 || values != 0) {
      return false;
    }
  }
  return Gone(RegDeleteKeyW(Root(hive), text::AnsiToWide(keyPath).c_str()));
}

bool Registry::DeleteKeyTree(std::int32_t hive, const std::string& keyPath) {
  if (hive == 0 || keyPath.empty()) return false;
  // RegDeleteTree with a subkey takes the key itself along with all below it.
  return Gone(RegDeleteTreeW(Root(hive), text::AnsiToWide(keyPath).c_str()));
}

}  // namespace install
