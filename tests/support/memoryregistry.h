// A registry in memory for the tests of the engine, the silent installation and the uninstaller: the
// five root keys, key and value names matched without regard to letter case, keys made level by level,
// the three writers' calls logged, and a fault switch that makes any chosen call fail. Portable.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "install/regvalue.h"

namespace testsupport {

class MemoryRegistry : public install::RegistryEditor {
 public:
  // The calls as the fault switch and the call log name them; the three writers are Write.
  enum class Op { Write, ReadValue, KeyExists, SetValue, DeleteValue, DeleteEmptyKey, DeleteKeyTree };
  struct Call {
    Op op;
    std::int32_t hive;
    std::string keyPath;
    std::string valueName;  // empty for the calls on keys
  };

  // Setting up a scene and looking at the result, bypassing the fault switch and the logs. A key path
  // names a key below the root key `hive` by its levels ("Software\Acme"); the empty path is the root.
  void AddKey(std::int32_t hive, const std::string& keyPath);
  void AddValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                const install::RegistryValue& value);
  bool HasKey(std::int32_t hive, const std::string& keyPath) const;
  std::optional<install::RegistryValue> Value(std::int32_t hive, const std::string& keyPath,
                                              const std::string& valueName) const;
  // Every key ("<hive> <path>") and value ("<hive> <path> : <name> = <type> <hex bytes>") there is, in
  // case-insensitive order, names as first written.
  std::vector<std::string> List() const;

  // The three writers' calls in order, "SZ <hive> <key> <name> = <data>" (DWORD, BINARY alike), also
  // those the fault switch made fail.
  std::vector<std::string> writes;
  // The fault switch: call number `k` (1-based, counting every call of the interface) fails with no
  // effect; 0 switches it off. `failWhen`, when set, fails every call for which it returns true.
  void FailCall(int k) { failCall_ = k; }
  std::function<bool(const Call&)> failWhen;
  const std::vector<Call>& calls() const { return calls_; }

  void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                      const std::string& data) override;
  void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                     std::int32_t data) override;
  void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                      std::int32_t data) override;
  std::optional<install::RegistryValue> ReadValue(std::int32_t hive, const std::string& keyPath,
                                                  const std::string& valueName) override;
  bool KeyExists(std::int32_t hive, const std::string& keyPath) override;
  bool SetValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                const install::RegistryValue& value) override;
  bool DeleteValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName) override;
  bool DeleteEmptyKey(std::int32_t hive, const std::string& keyPath) override;
  bool DeleteKeyTree(std::int32_t hive, const std::string& keyPath) override;

 private:
  struct Key {
    std::string path;  // as first created
    std::map<std::string, std::pair<std::string, install::RegistryValue>> values;  // folded name: name, value
  };
  // "<hive>\<folded path>", or nothing for a hive that is no root key or a path with an empty level.
  static std::optional<std::string> KeyOf(std::int32_t hive, const std::string& keyPath);
  bool Fails(Op op, std::int32_t hive, const std::string& keyPath, const std::string& valueName = "");
  bool Store(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
             const install::RegistryValue& value);
  bool HasBelow(const std::string& key) const;

  std::map<std::string, Key> keys_;  // every key made, root keys not among them
  std::vector<Call> calls_;
  int failCall_ = 0;
};

}  // namespace testsupport
