#pragma once

// Texts a user may type or paste, shared by the random runs and the hostile-input table.

#include <cstddef>
#include <forms/values/values.hpp>
#include <vector>

namespace reliability {

using forms::Text;

// A hostile input: a text a careless or malicious user might give a box.
struct Input {
  const char* name;
  Text text;
  bool paste = false;  // too long to type key by key
};

// Every hostile input, in one table: long texts at the limits of the run time's lengths,
// characters that are not what they seem, and numbers at the edges of the number grammar.
const std::vector<Input>& hostile_inputs();

// Everyday texts: numbers the programs take, words, line breaks.
const std::vector<Text>& ordinary_texts();

// A text for pasting only: too long to type key by key.
Text long_text(std::size_t length, char16_t c = u'a');

}  // namespace reliability
