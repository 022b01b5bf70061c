#include "options.hpp"

#include <QHostAddress>
#include <QRegularExpression>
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
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok || value < least || value > std::numeric_limits<Field>::max()) return false;
  into = static_cast<Field>(value);
  return true;
}

bool listen(Options& options, const QString& value) {
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  bool ok = colon > 0;
  const uint port = ok ? value.mid(colon + 1).toUInt(&ok) : 0;
  QString host = value.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  QHostAddress address;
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
        .name = "allow-origin",
        .value = "ORIGEN",
        .value_en = "ORIGIN",
        .default_es = "ninguno",
        .default_en = "none",
        .help = "Otro origen del que puede venir una página, como https://aula.example.org "
                "tras un proxy; puede repetirse.",
        .doc = "another origin a page may come from, such as `https://aula.example.org` behind "
               "a proxy (repeatable)",
        .repeatable = true,
        .apply =
            [](Options& options, const QString& value) {
              options.allow_origins.append(value);
              return !value.isEmpty();
            },
    },
    OptionRow{
        .name = "max-sessions",
        .value = "N",
        .value_en = "N",
        .default_value = "400",
        .help = "Sesiones abiertas a la vez, entre todos los clientes, contadas también las que "
                "esperan a que vuelva su página.",
        .doc = "sessions at once, over all clients, those waiting for their page to come back "
               "among them: a class of 30 with the eight programs open, and room for reloads",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.max_sessions, value, 1); },
    },
    OptionRow{
        .name = "max-per-client",
        .value = "N",
        .value_en = "N",
        .default_value = "24",
        .help = "Sesiones a la vez de un mismo navegador, conocido por la cookie del servidor "
                "(de una misma dirección, sin ella).",
        .doc = "sessions at once of one browser, told by the server's own cookie (of one "
               "address, for a client without it): the eight programs, each reloaded or opened "
               "again twice within its grace period",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.max_per_client, value, 1); },
    },
    OptionRow{
        .name = "max-per-address",
        .value = "N",
        .value_en = "N",
        .default_value = "320",
        .help = "Sesiones a la vez desde una misma dirección, contra las avalanchas; las "
                "conexiones de una dirección se limitan al doble.",
        .doc = "sessions at once from one address, against floods: a class of 30 with the eight "
               "programs open behind one NAT fits; connections from one address at once, of "
               "every kind, are capped at twice this",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.max_per_address, value, 1); },
    },
    OptionRow{
        .name = "idle-timeout",
        .value = "SEGUNDOS",
        .value_en = "SECONDS",
        .default_value = "1800",
        .help = "Segundos sin nada de la página tras los que se cierra su sesión.",
        .doc = "a page that sends nothing for this long has its session ended",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.idle_seconds, value, 1); },
    },
    OptionRow{
        .name = "max-message",
        .value = "BYTES",
        .value_en = "BYTES",
        .default_value = "8388608",
        .help = "Bytes del mayor mensaje que puede mandar una página; no menos de 1024.",
        .doc = "the largest message a page may send (a 1 MB paste fits, as JSON); 1024 at least",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.max_message, value, 1024); },
    },
    OptionRow{
        .name = "spare",
        .value = "N",
        .value_en = "N",
        .default_value = "12",
        .help = "Sesiones preparadas de antemano, para que una página se abra sin esperar a "
                "ninguna.",
        .doc = "session processes started ahead, so that a page opens without waiting for one; "
               "12 cover a classroom's pages arriving together (an idle one holds about 0.7 MB "
               "PSS)",
        .repeatable = false,
        .apply = [](Options& options,
                    const QString& value) { return number(options.spare, value, 0); },
    },
    OptionRow{
        .name = "grace",
        .value = "SEGUNDOS",
        .value_en = "SECONDS",
        .default_value = "120",
        .help = "Segundos que una sesión espera a que vuelva su página tras perder la conexión "
                "(un corte de la red, una recarga); 0 la cierra al momento; hasta 86400.",
        .doc = "how long a session waits for its page to come back after its WebSocket is gone "
               "(a dropped connection, a reload); 0 ends it at once; 86400 at most",
        .repeatable = false,
        .apply =
            [](Options& options, const QString& value) {
              // A day is far past any dropped connection, and keeps a timer's milliseconds in
              // range.
              return number(options.grace_seconds, value, 0) &&
                     options.grace_seconds <= 24 * 60 * 60;
            },
    },
    OptionRow{
        .name = "node",
        .value = "NOMBRE",
        .value_en = "ID",
        .default_value = "n0",
        .help = "El nombre de este servidor en las fichas de sus sesiones, de 1 a 32 minúsculas, "
                "cifras o guiones: por él un proxy ante varios servidores lleva cada reconexión "
                "al que tiene su sesión.",
        .doc = "this server's name in its sessions' tokens (`[a-z0-9-]`, 1 to 32), by which a "
               "proxy in front of several servers routes a resume to the one that holds the "
               "session",
        .repeatable = false,
        .apply =
            [](Options& options, const QString& value) {
              static const QRegularExpression valid(QStringLiteral("^[a-z0-9-]{1,32}$"));
              if (!valid.match(value).hasMatch()) return false;
              options.node = value;
              return true;
            },
    },
    OptionRow{
        .name = "site",
        .value = "CARPETA",
        .value_en = "DIR",
        .default_es = "ninguna: las páginas de las sesiones",
        .default_en = "none: the session pages",
        .help = "Sirve los archivos de esta carpeta del sitio, y nada más: cada página ejecuta "
                "su programa por sí misma.",
        .doc = "serve the files of this site folder (`build/site/`, a launcher and a page a "
               "program that runs its program itself), and nothing else",
        .repeatable = false,
        .apply =
            [](Options& options, const QString& value) {
              options.site = value;
              return !value.isEmpty();
            },
    },
    OptionRow{
        .name = "session",
        .value = "RUTA",
        .value_en = "PATH",
        .default_es = "el de junto al servidor, o el instalado en libexec/ejercicios-web/",
        .default_en = "beside the server, or `libexec/ejercicios-web/` once installed",
        .help = "El programa de las sesiones.",
        .doc = "the session program",
        .repeatable = false,
        .apply =
            [](Options& options, const QString& value) {
              options.session_program = value;
              return !value.isEmpty();
            },
    },
};

const OptionRow* find(QStringView name) {
  for (const OptionRow& row : rows) {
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
      value = arguments[++i];
    } else {
      line.error = QStringLiteral("a --%1 le falta el valor, %2").arg(name, qt(row->value));
      return line;
    }
    // An option given again takes the last value (or, repeatable, adds it), as a unit's
    // override expects; a value it does not take leaves the options as they were.
    Options tried = line.options;
    if (!row->apply(tried, value)) {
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
      "Sirve los ejercicios a los navegadores: / los lista, /NOMBRE abre uno.\n"
      "\n"
      "Opciones:\n";
  const auto entry = [&out](const std::string& spelling, const std::string& text) {
    std::string line = "  " + spelling;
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
      "está el programa de las sesiones.\n";
  return out;
}

std::string man_options() {
  std::string out;
  for (const OptionRow& row : rows) {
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
