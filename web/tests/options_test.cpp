// The server's table of options: each documented default is the real one, each option reaches
// its field, a wrong command line is refused in Spanish, and docs/WEB.md shows the table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "options.hpp"

namespace {

using forms::web::CommandLine;
using forms::web::Options;
using forms::web::parse_command_line;

// Builds the list parse_command_line takes: the words after the program's name, which is itself
// left out.
QStringList args(std::initializer_list<const char*> words) {
  QStringList list;
  for (const char* word : words)
    list.append(QString::fromUtf8(word));
  return list;
}

void expect_same(const Options& a, const Options& b, const std::string& what) {
  EXPECT_EQ(a.address, b.address) << what;
  EXPECT_EQ(a.port, b.port) << what;
  EXPECT_EQ(a.max_per_address, b.max_per_address) << what;
  EXPECT_EQ(a.site, b.site) << what;
}

// Giving an option its documented default, in both spellings, changes nothing: --help, the
// man page and docs/WEB.md say what the server really does when it is left out.
TEST(WebOptions, DocumentedDefaultsAreTheServersOwn) {
  // Counts the rows whose default is a literal value, so that the check after the loop fails if
  // the table is empty or has none and nothing was compared.
  int literal = 0;
  for (const auto& row : forms::web::option_table()) {
    // A row without a literal default has nothing to parse back; it must then describe its default
    // in words, in both languages.
    if (row.default_value.empty()) {
      EXPECT_FALSE(row.default_es.empty() || row.default_en.empty()) << row.name;
      continue;
    }
    ++literal;
    const QString name = QStringLiteral("--") + QString::fromUtf8(row.name.data(), row.name.size());
    const QString value = QString::fromUtf8(row.default_value.data(), row.default_value.size());
    // A row named spare with the default 12 is tried as the two words "--spare", "12" and as the
    // single word "--spare=12".
    for (const QStringList& line : {QStringList{name, value}, QStringList{name + '=' + value}}) {
      const CommandLine parsed = parse_command_line(line);
      // Stops the test here, since the options of a refused line would say nothing about the
      // defaults.
      ASSERT_TRUE(parsed.error.isEmpty())
          << line.join(' ').toStdString() << ": " << parsed.error.toStdString();
      expect_same(parsed.options, Options{}, line.join(' ').toStdString());
    }
  }
  EXPECT_GT(literal, 0);
}

// Each option reaches its own field; given again, the last one counts, and a repeatable one
// adds.
TEST(WebOptions, EachOptionSetsItsField) {
  const CommandLine line = parse_command_line(args({"--listen", "[::1]:9000", "--max-per-address",
                                                    "5", "--site=/srv/e", "--max-per-address=7"}));
  ASSERT_TRUE(line.error.isEmpty()) << line.error.toStdString();
  EXPECT_EQ(line.request, CommandLine::Request::Serve);
  EXPECT_EQ(line.options.address, QHostAddress(QStringLiteral("::1")));
  EXPECT_EQ(line.options.port, 9000);
  EXPECT_EQ(line.options.max_per_address, 7);
  EXPECT_EQ(line.options.site, QStringLiteral("/srv/e"));
}

TEST(WebOptions, HelpAndVersionAreRequests) {
  EXPECT_EQ(parse_command_line(args({"--help"})).request, CommandLine::Request::Help);
  EXPECT_EQ(parse_command_line(args({"-h"})).request, CommandLine::Request::Help);
  EXPECT_EQ(parse_command_line(args({"--max-per-address", "1", "--version"})).request,
            CommandLine::Request::Version);
  // A wrong option before it is still an error.
  EXPECT_FALSE(parse_command_line(args({"--nada", "--help"})).error.isEmpty());
}

TEST(WebOptions, WrongCommandLinesAreRefusedSayingWhy) {
  struct Case {
    std::initializer_list<const char*> line;
    const char* said;
  };
  const Case cases[] = {
      {{"--nada"}, "no existe la opción «--nada»"},
      {{"-x"}, "sobra «-x»"},
      {{"8080"}, "sobra «8080»"},
      {{"--max-per-address"}, "a --max-per-address le falta el valor, N"},
      {{"--max-per-address", "-1"}, "«-1» no vale para --max-per-address N"},
      {{"--max-per-address", "dos"}, "«dos» no vale para --max-per-address N"},
      {{"--max-per-address", "0"}, "«0» no vale para --max-per-address N"},
      {{"--max-per-address", "4294967296"}, "«4294967296» no vale para --max-per-address N"},
      {{"--listen", "8080"}, "«8080» no vale para --listen DIRECCIÓN:PUERTO"},
      {{"--listen", "127.0.0.1:65536"}, "«127.0.0.1:65536» no vale para --listen"},
      {{"--listen", "aula:80"}, "«aula:80» no vale para --listen"},
      {{"--site="}, "«» no vale para --site CARPETA"},
      // What went with the sessions is no option any more.
      {{"--max-sessions", "5"}, "no existe la opción «--max-sessions»"},
      {{"--session", "/x"}, "no existe la opción «--session»"},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(args(c.line));
    EXPECT_TRUE(line.error.startsWith(QString::fromUtf8(c.said)))
        << QStringList(args(c.line)).join(' ').toStdString() << ": " << line.error.toStdString();
  }
}

// A value refused leaves what came before it; the first error is the one said.
TEST(WebOptions, FirstErrorIsSaid) {
  const CommandLine line = parse_command_line(args({"--max-per-address", "x", "--nada"}));
  EXPECT_EQ(line.error, QStringLiteral("«x» no vale para --max-per-address N"));
}

TEST(WebOptions, HelpIsSpanishAndShowsEveryOption) {
  const std::string help = forms::web::help_text();
  EXPECT_TRUE(help.starts_with("Uso: ejercicios-web [OPCIÓN]...\n"));
  for (const char* english : {"Usage", "Options:", "Displays", "help on"})
    EXPECT_EQ(help.find(english), std::string::npos) << english;
  for (const auto& row : forms::web::option_table()) {
    // Name and value must be one space apart: a row with name spare and value N needs "--spare N".
    EXPECT_NE(help.find("--" + std::string(row.name) + " " + std::string(row.value)),
              std::string::npos)
        << row.name;
  }
  // No line past 79 columns (counted in characters).
  std::istringstream lines(help);
  // Measured as a QString because std::string counts bytes: "opción" is 6 characters but 7 bytes
  // in UTF-8.
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(QString::fromStdString(line).size(), 79) << line;
}

TEST(WebOptions, WebDocShowsTheTable) {
  // If the document cannot be opened, `doc` stays empty and the search below fails, so a wrong
  // path is not passed over.
  std::ifstream in(FORMS_WEB_DOC);
  std::stringstream doc;
  doc << in.rdbuf();
  const std::string table = forms::web::markdown_options();
  EXPECT_NE(doc.str().find(table), std::string::npos)
      << "docs/WEB.md's options table is not the server's; write it again from "
         "`web_options_doc markdown`:\n"
      << table;
}

}  // namespace
