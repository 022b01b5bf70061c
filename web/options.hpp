#pragma once

// The server's command line: one table of its options, which parses the arguments and writes
// --help, the man page's options, the options table of docs/WEB.md and the shell completion.
// An option is one row of option_table() (options.cpp) and nothing else.

#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <string_view>

#include "server.hpp"

namespace forms::web {

struct OptionRow {
  std::string_view name = {};      // without the two dashes
  std::string_view value = {};     // its value's name, in Spanish (--help, the man page)
  std::string_view value_en = {};  // in English (docs/WEB.md)
  // The default as a value the option takes, so that giving it changes nothing; empty when the
  // default is no such value, and then said in words.
  std::string_view default_value = {};
  std::string_view default_es = {};
  std::string_view default_en = {};
  std::string_view help = {};  // Spanish, one or more sentences
  std::string_view doc = {};   // English
  bool repeatable = false;
  // Takes the value into the options; false when it is not one the option takes.
  bool (*apply)(Options&, const QString&) = nullptr;
};

std::span<const OptionRow> option_table();

struct CommandLine {
  enum class Request { Serve, Help, Version };
  Request request = Request::Serve;
  Options options;
  QString error;  // not empty: what is wrong with the arguments, in Spanish
};

// The arguments after the program's name.
CommandLine parse_command_line(const QStringList& arguments);

std::string help_text();
// The OPTIONS section's entries, in roff.
std::string man_options();
// The options table of docs/WEB.md, in Markdown.
std::string markdown_options();
// A bash completion of the options, and of the values that have a fixed set.
std::string bash_completion();

}  // namespace forms::web
