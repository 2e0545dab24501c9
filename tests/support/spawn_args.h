#pragma once
// The argument and environment lists that posix_spawn takes, made from strings, for the tests and
// benchmarks that start other programs.
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace tw::testing {

// The argv or envp form of strings, which must outlive it.
inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The process environment with the given variables set over it.
inline std::map<std::string, std::string> EnvironmentWith(const std::map<std::string, std::string>& over) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv(*e);
    const size_t eq = kv.find('=');
    env[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
  }
  for (const auto& [k, v] : over) env[k] = v;
  return env;
}

// An environment as NAME=value texts, for NullTerminated.
inline std::vector<std::string> EnvironmentTexts(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace tw::testing
