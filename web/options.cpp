/*
 * Turns the server's arguments into an Options and writes the help, man page, Markdown and
 * completion texts, all from the constexpr table `rows`. parse_command_line() cuts an argument
 * into name and value, find() gets the row, and the row's apply function checks the value and
 * stores it. The writers walk the same table in its order. The defaults in the table are only
 * text: the values in force come from the initialisers of Options, so the two must change
 * together.
 */
#include "options.hpp"

#include <QHostAddress>
#include <array>
#include <limits>
#include <type_traits>

namespace forms::web {
namespace {

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A whole number no less than `least` that fits the field.
template <typename Field>
bool number(Field& into, const QString& text, qint64 least) {
  // Read as 64 bits and compared before the cast, so a number too big for the field is refused,
  // not cut short: for an int, 2147483648 fails here. Field can be no wider than qint64.
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok || value < least || value > std::numeric_limits<Field>::max()) return false;
  into = static_cast<Field>(value);
  return true;
}

bool listen(Options& options, const QString& value) {
  // The last colon, since an IPv6 address has its own: in [::]:8080 it is at 4, which leaves [::]
  // and 8080. With no colon, or nothing before it, the text is refused.
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  bool ok = colon > 0;
  const uint port = ok ? value.mid(colon + 1).toUInt(&ok) : 0;
  QString host = value.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  QHostAddress address;
  // setAddress() reads a literal address and looks up no name, so localhost:8080 is refused.
  if (!ok || port > 65535 || !address.setAddress(host)) return false;
  options.address = address;
  options.port = static_cast<quint16>(port);
  return true;
}

// Adding an option: a row here, its field in Options (server.hpp), and the table in
// docs/WEB.md written again from `web_options_doc markdown` (a test compares them).
constexpr std::array rows{
    OptionRow{
        .name = "listen",
        .value = "DIRECCIÓN:PUERTO",
        .value_en = "ADDR:PORT",
        .default_value = "127.0.0.1:8080",
        .help = "Dónde escuchar; 0.0.0.0:8080 (o [::]:8080) sirve a la red, a propósito. "
                "El puerto 0 toma uno libre.",
        .doc = "where to listen; `0.0.0.0:8080` (or `[::]:8080`) serves a network, on purpose. "
               "Port 0 takes a free one",
        .repeatable = false,
        .apply = listen,
    },
    OptionRow{
        .name = "max-per-address",
        .value = "N",
        .value_en = "N",
        .default_value = "640",
        .help = "Conexiones a la vez desde una misma dirección, contra las avalanchas; cabe una "
                "clase entera tras el NAT de una escuela.",
        .doc = "connections at once from one address, against floods: a class of 30 behind one "
               "NAT, each browser with its few connections to a page, fits; one past it is "
               "answered 429",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.max_per_address, value, 1); },
    },
    OptionRow{
        .name = "site",
        .value = "CARPETA",
        .value_en = "DIR",
        .default_es = "la de junto al servidor, o la instalada en share/ejercicios-web/",
        .default_en = "beside the server in a build, or `share/ejercicios-web/` once installed",
        .help = "La carpeta del sitio: la lista, una página por programa y sus archivos. "
                "Se sirven sus archivos, y nada más.",
        .doc = "the site's folder (the launcher, a page a program and their files), whose files "
               "are served, and nothing else",
        .repeatable = false,
        .apply =
            [](Options& options, const QString& value) {
              // Stored even when refused: parse_command_line() hands over a copy and drops it on
              // false.
              options.site = value;
              return !value.isEmpty();
            },
    },
};

const OptionRow* find(QStringView name) {
  for (const OptionRow& row : rows) {
    // Points into the table itself, so the loop has to go by reference: the address of a copy
    // would dangle.
    if (name == qt(row.name)) return &row;
  }
  return nullptr;
}

std::string default_es(const OptionRow& row) {
  return std::string(row.default_value.empty() ? row.default_es : row.default_value);
}

std::string spelled(const OptionRow& row) {
  return "--" + std::string(row.name) + " " + std::string(row.value);
}

// Characters, not bytes: the value names have accents.
qsizetype width(const std::string& text) {
  return QString::fromStdString(text).size();
}

// Words filled into lines of at most `columns`, each line after the first indented by `indent`.
std::string fill(const std::string& text, qsizetype indent, qsizetype start, qsizetype columns) {
  std::string out;
  qsizetype at = start;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    const std::string word(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    // A word may end exactly at `columns`: with 79, from 75 a word of 3 letters stays and one of 4
    // would reach 80 and wraps. At `indent` the line has no word yet, so one too long for any line
    // is put there whole.
    if (at > indent && at + 1 + width(word) > columns) {
      out += "\n" + std::string(static_cast<size_t>(indent), ' ');
      at = indent;
    } else if (at > indent) {
      out += ' ';
      ++at;
    }
    out += word;
    at += width(word);
  }
  return out;
}

std::string roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Roff takes a backslash as the start of an escape, and may print a bare - as a hyphen, not
    // the minus sign a shell expects.
    if (c == '-' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::span<const OptionRow> option_table() {
  return rows;
}

CommandLine parse_command_line(const QStringList& arguments) {
  CommandLine line;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      // No return: the rest is still checked, so `--help --nope` ends in an error, which main()
      // looks at first. Of --help and --version, the last one given stands.
      line.request = CommandLine::Request::Help;
      continue;
    }
    if (argument == QLatin1String("--version")) {
      line.request = CommandLine::Request::Version;
      continue;
    }
    if (!argument.startsWith(QLatin1String("--"))) {
      line.error = QStringLiteral("sobra «%1»: el servidor solo toma opciones").arg(argument);
      return line;
    }
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    // For --site=web, `equals` is 6 and the name is the 4 characters from 2; without a =, -1 takes
    // all that is left.
    const QStringView name = QStringView(argument).mid(2, equals < 0 ? -1 : equals - 2);
    const OptionRow* row = find(name);
    if (row == nullptr) {
      line.error = QStringLiteral("no existe la opción «%1»").arg(argument);
      return line;
    }
    QString value;
    if (equals >= 0) {
      value = argument.mid(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the value even if it starts with --; ++i keeps the loop from reading
      // it again as an option.
      value = arguments[++i];
    } else {
      line.error = QStringLiteral("a --%1 le falta el valor, %2").arg(name, qt(row->value));
      return line;
    }
    // An option given again takes the last value (or, repeatable, adds it), as a unit's
    // override expects; a value it does not take leaves the options as they were.
    Options tried = line.options;
    if (!row->apply(tried, value)) {
      // One arg() call for all three: chained calls would search the text already put in, and a
      // value holding %2 would spoil the message.
      line.error = QStringLiteral("«%1» no vale para --%2 %3").arg(value, name, qt(row->value));
      return line;
    }
    line.options = tried;
  }
  return line;
}

std::string help_text() {
  constexpr qsizetype column = 30;
  constexpr qsizetype columns = 79;
  std::string out =
      "Uso: ejercicios-web [OPCIÓN]...\n"
      "Sirve los ejercicios a los navegadores: / los lista, /NOMBRE/ abre uno, que\n"
      "corre en el propio navegador.\n"
      "\n"
      "Opciones:\n";
  const auto entry = [&out](const std::string& spelling, const std::string& text) {
    std::string line = "  " + spelling;
    // At least two spaces part an option from its text: --listen with its value and margin is 27
    // wide and gets 3 to reach 30. One wider than 28 has its text start on the next line.
    if (width(line) + 2 > column) {
      line += "\n" + std::string(column, ' ');
    } else {
      line += std::string(static_cast<size_t>(column - width(line)), ' ');
    }
    out += line + fill(text, column, column, columns) + "\n";
  };
  for (const OptionRow& row : rows) {
    entry(spelled(row), std::string(row.help) + " Por omisión: " + default_es(row) + ".");
  }
  entry("-h, --help", "Muestra esta ayuda y termina.");
  entry("--version", "Muestra la versión y termina.");
  out +=
      "\n"
      "Estado de salida: 2 si una opción no es válida; 1 si no se puede escuchar o no\n"
      "hay un sitio en la carpeta.\n";
  return out;
}

std::string man_options() {
  std::string out;
  for (const OptionRow& row : rows) {
    // .BI alternates bold and italic, so the name comes bold and the value italic; the quotes keep
    // the space before the value in its argument.
    out += ".TP\n.BI \\-\\-" + roff(row.name) + " \" " + std::string(row.value) + "\"\n" +
           roff(row.help) + "\nPor omisión: " + roff(default_es(row)) + ".\n";
  }
  out += ".TP\n.BR \\-h \", \" \\-\\-help\nMuestra la ayuda y termina.\n";
  out += ".TP\n.B \\-\\-version\nMuestra la versión y termina.\n";
  return out;
}

std::string markdown_options() {
  std::string out = "| option | default | what |\n|---|---|---|\n";
  for (const OptionRow& row : rows) {
    const std::string shown = row.default_value.empty()
                                  ? std::string(row.default_en)
                                  : "`" + std::string(row.default_value) + "`";
    out += "| `--" + std::string(row.name) + " " + std::string(row.value_en) + "` | " + shown +
           " | " + std::string(row.doc) + " |\n";
  }
  return out;
}

std::string bash_completion() {
  std::string words;
  std::string with_value;
  std::string paths;
  for (const OptionRow& row : rows) {
    words += "--" + std::string(row.name) + " ";
    // A value called PATH or DIR completes with file names, the others with nothing: here --site
    // against --listen|--max-per-address. Each list becomes a case pattern in the script, so
    // neither may end up empty, or bash finds a syntax error.
    std::string& list = row.value_en == "PATH" || row.value_en == "DIR" ? paths : with_value;
    list += (list.empty() ? "--" : "|--") + std::string(row.name);
  }
  words += "--help --version";
  return "# bash completion for ejercicios-web: its options, from the server's own table.\n"
         "_ejercicios_web() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  COMPREPLY=()\n"
         "  case $prev in\n"
         "    " +
         paths +
         ")\n"
         "      compopt -o filenames\n"
         "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "      return ;;\n"
         "    " +
         with_value +
         ") return ;;\n"
         "  esac\n"
         "  mapfile -t COMPREPLY < <(compgen -W \"" +
         words +
         "\" -- \"$cur\")\n"
         "}\n"
         "complete -F _ejercicios_web ejercicios-web\n";
}

}  // namespace forms::web
