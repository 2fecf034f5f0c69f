// The module `Registry`. Win32.
#include "install/win32/registry.h"

#include <windows.h>

namespace install {

namespace {

HKEY Root(std::int32_t hive) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(hive)));
}

// An open key, closed when it goes.
class OpenKey {
 public:
  OpenKey(std::int32_t hive, const std::string& keyPath, REGSAM access) {
    if (hive != 0 && RegOpenKeyExA(Root(hive), keyPath.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_ != nullptr) (void)RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

void Write(std::int32_t hive, const std::string& keyPath, const std::string& valueName, const RegistryValue& value) {
  // 0 is what the description gives for a hive name it does not know: no root key, nothing written.
  if (hive == 0) return;
  const HKEY root = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(hive)));
  HKEY key = nullptr;
  if (RegCreateKeyA(root, keyPath.c_str(), &key) != ERROR_SUCCESS) return;
  // Results are not looked at: the writers report nothing.
  (void)RegSetValueExA(key, valueName.c_str(), 0, value.type, value.bytes.data(),
                       static_cast<DWORD>(value.bytes.size()));
  (void)RegCloseKey(key);
}

// Sets the value in the key, creating it and its missing levels; the result of every step is looked at.
bool Store(std::int32_t hive, const std::string& keyPath, const std::string& valueName, const RegistryValue& value) {
  if (hive == 0) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExA(Root(hive), keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const LONG set =
      RegSetValueExA(key, valueName.c_str(), 0, value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
  (void)RegCloseKey(key);
  return set == ERROR_SUCCESS;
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

// The size is asked first and the value read into a buffer of it; a value that grows between the two
// calls is asked for again.
std::optional<RegistryValue> Registry::ReadValue(std::int32_t hive, const std::string& keyPath,
                                                 const std::string& valueName) {
  const OpenKey key(hive, keyPath, KEY_QUERY_VALUE);
  if (key.get() == nullptr) return std::nullopt;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    RegistryValue value{type, std::vector<std::uint8_t>(size)};
    const LONG read = RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, value.bytes.data(), &size);
    if (read == ERROR_MORE_DATA) continue;
    if (read != ERROR_SUCCESS) return std::nullopt;
    value.type = type;
    value.bytes.resize(size);
    return value;
  }
  return std::nullopt;
}

bool Registry::KeyExists(std::int32_t hive, const std::string& keyPath) {
  return OpenKey(hive, keyPath, KEY_QUERY_VALUE).get() != nullptr;
}

bool Registry::SetValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                        const RegistryValue& value) {
  return Store(hive, keyPath, valueName, value);
}

bool Registry::DeleteValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName) {
  if (hive == 0) return false;
  const OpenKey key(hive, keyPath, KEY_SET_VALUE);
  if (key.get() == nullptr) return !KeyExists(hive, keyPath);  // no key, no value
  const LONG deleted = RegDeleteValueA(key.get(), valueName.c_str());
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

// RegDeleteKeyA takes only a key without sub-keys; that it holds no value is looked at first.
bool Registry::DeleteEmptyKey(std::int32_t hive, const std::string& keyPath) {
  if (hive == 0 || keyPath.empty()) return false;
  {
    const OpenKey key(hive, keyPath, KEY_QUERY_VALUE);
    if (key.get() == nullptr) return true;
    DWORD subKeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS ||
        subKeys != 0 || values != 0) {
      return false;
    }
  }
  return RegDeleteKeyA(Root(hive), keyPath.c_str()) == ERROR_SUCCESS;
}

bool Registry::DeleteKeyTree(std::int32_t hive, const std::string& keyPath) {
  if (hive == 0 || keyPath.empty()) return false;
  const LONG tree = RegDeleteTreeA(Root(hive), keyPath.c_str());
  if (tree != ERROR_SUCCESS && tree != ERROR_FILE_NOT_FOUND) return false;
  const LONG key = RegDeleteKeyA(Root(hive), keyPath.c_str());
  return key == ERROR_SUCCESS || key == ERROR_FILE_NOT_FOUND;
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
