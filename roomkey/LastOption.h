#pragma once
// A program option of the form "--name=value" among the program's arguments: the value of the last
// one given, or nothing. An empty value is still an answer (the option was given).

#include <optional>
#include <string_view>
#include <vector>

namespace zorvi {

template <typename Text>
std::optional<Text> lastOptionValue(const std::vector<Text>& arguments,
                                    std::basic_string_view<typename Text::value_type> option) {
  std::optional<Text> value;
  for (const Text& argument : arguments) {
    if (std::basic_string_view<typename Text::value_type>(argument).starts_with(option)) {
      value = argument.substr(option.size());
    }
  }
  return value;
}

}  // namespace zorvi
