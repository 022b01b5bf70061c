// Writes the site's pages from the registry: the launcher (index.html) and a page for each
// program (NAME/index.html), each running its program in the browser. Every URL is relative,
// so the folder works from any static server or opened as files; the policy is in each page.
// Usage: web_site DIR
#include <QDir>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <span>
#include <string_view>

#include <forms/model/table.hpp>
#include <programs/programs.hpp>

namespace {

// A static server adds nothing: the pages carry their policy. frame-ancestors is not taken from
// a <meta>; a server that can send headers sends it (and the rest) there too.
constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "font-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'";

QString head(const QString& title, const QString& up, const QString& icon, const QString& type) {
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
             "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">"
             "<meta name=\"referrer\" content=\"no-referrer\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>%2</title><link rel=\"icon\" href=\"%3%4\" type=\"%5\">"
             "<link rel=\"stylesheet\" href=\"%3page.css\">"
             "<script src=\"%3offline.js\" defer></script>")
      .arg(QLatin1String(kPolicy), title, up, icon, type);
}

QString name_of(const forms::ProgramEntry& program) {
  return QString::fromUtf8(program.name.data(), static_cast<qsizetype>(program.name.size()));
}

QString launcher(std::span<const forms::ProgramEntry> programs) {
  // As the desktop's launcher lists them: number, name and summary, each read as "Ejercicio N,
  // NAME" with its summary; one tab stop, the arrows choose (launcher.js).
  QString items;
  int number = 0;
  for (const forms::ProgramEntry& p : programs) {
    const QString name = name_of(p).toHtmlEscaped();
    const QString summary =
        QString::fromUtf8(p.summary.data(), static_cast<qsizetype>(p.summary.size()));
    ++number;
    items += QStringLiteral(
                 "<li><a href=\"%1/index.html\" data-program=\"%1\" aria-label=\"Ejercicio %3, "
                 "%1\" aria-describedby=\"s%3\"><span class=\"number\">%3</span> · "
                 "<span class=\"name\">%1</span></a> — <span class=\"summary\" "
                 "id=\"s%3\">%2</span></li>\n")
                 .arg(name, summary.toHtmlEscaped())
                 .arg(number);
  }
  return head(QStringLiteral("Ejercicios"), QString(), QStringLiteral("icons/launcher.png"),
              QStringLiteral("image/png")) +
         QStringLiteral(
             "<script src=\"launcher.js\" defer></script></head>\n"
             "<body class=\"launcher\"><main><h1>Ejercicios</h1>\n"
             "<p id=\"prompt\">Elija un ejercicio:</p>\n"
             "<ul class=\"programs\" aria-labelledby=\"prompt\" aria-describedby=\"keys\">\n%1</ul>"
             "<p id=\"keys\" class=\"live\">Intro o Espacio abre el ejercicio elegido</p>"
             "</main></body></html>\n")
             .arg(items);
}

QString program_page(const forms::ProgramEntry& program, int number) {
  const QString name = name_of(program).toHtmlEscaped();
  const QString caption = QString::fromStdU16String(program.table().caption).toHtmlEscaped();
  // The program as the launcher numbers it: "6 · seis".
  const QString label = QStringLiteral("%1 · %2").arg(number).arg(name);
  return head(caption + QStringLiteral(" — ") + label, QStringLiteral("../"),
              QStringLiteral("icons/%1.svg").arg(name), QStringLiteral("image/svg+xml")) +
         QStringLiteral(
             "<script src=\"../forms.js\" defer></script>"
             "<script src=\"../page.js\" defer></script></head>\n"
             "<body class=\"program\" data-program=\"%1\"><main id=\"stage\">"
             "<nav id=\"bar\" class=\"bar\" aria-label=\"Barra de la página\" "
             "aria-describedby=\"panes\"><a href=\"../index.html#%1\">Lista de ejercicios</a>"
             "<span id=\"program-name\" class=\"name\">%3</span><button type=\"button\" "
             "id=\"restart\">Empezar de nuevo</button></nav>"
             // Two panes, as a desktop window's: page.js says there how F6 goes between them.
             "<div id=\"panes\" class=\"live\" aria-live=\"polite\"></div>"
             "<div id=\"window\" class=\"window\" role=\"region\" aria-labelledby=\"title\" "
             "aria-describedby=\"panes\"><div id=\"title\" class=\"title\">%2</div>"
             "<div id=\"client\" class=\"client\"></div></div></main>"
             "<div id=\"live\" class=\"live\" aria-live=\"polite\"></div>"
             "<div id=\"status\" class=\"status\" role=\"status\">Abriendo "
             "%1…</div></body></html>\n")
             .arg(name, caption, label);
}

bool write(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    std::fprintf(stderr, "web_site: no se puede escribir %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("uso: web_site CARPETA\n", stderr);
    return 2;
  }
  const QDir site(QString::fromLocal8Bit(argv[1]));
  const std::span<const forms::ProgramEntry> programs = programs::all();
  if (!site.mkpath(QStringLiteral(".")) || !write(site.filePath("index.html"), launcher(programs)))
    return 1;
  int number = 0;
  for (const forms::ProgramEntry& program : programs) {
    const QString name = name_of(program);
    if (!site.mkpath(name) || !write(site.filePath(name + QStringLiteral("/index.html")),
                                     program_page(program, ++number)))
      return 1;
  }
  return 0;
}
