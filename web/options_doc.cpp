// Writes what comes from the server's table of options, at build time and for docs/WEB.md:
//   web_options_doc man TEMPLATE OUT   the man page, its `.\" OPTIONS` line replaced by them
//   web_options_doc markdown           the options table of docs/WEB.md
//   web_options_doc bash               the bash completion of ejercicios-web
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "options.hpp"

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "markdown" && argc == 2) {
    std::cout << forms::web::markdown_options();
    return std::cout.flush() ? 0 : 1;
  }
  if (what == "bash" && argc == 2) {
    std::cout << forms::web::bash_completion();
    return std::cout.flush() ? 0 : 1;
  }
  if (what == "man" && argc == 4) {
    std::ifstream in(argv[2]);
    std::ostringstream page;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
      if (line == ".\\\" OPTIONS") {
        page << forms::web::man_options();
        placed = true;
      } else {
        page << line << '\n';
      }
    }
    if (!in.eof() || !placed) {
      std::fprintf(stderr, "web_options_doc: %s has no line .\\\" OPTIONS\n", argv[2]);
      return 1;
    }
    std::ofstream out(argv[3]);
    out << page.str();
    return out.flush() ? 0 : 1;
  }
  std::fputs("usage: web_options_doc man TEMPLATE OUT | markdown | bash\n", stderr);
  return 2;
}
