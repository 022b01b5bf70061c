// Started by the launcher in place of a program: leaves a file named as it was called in
// $LAUNCHER_PROBE_DIR, holding how it was called and the directory it ran in, so a test sees
// which program a real process start ran and from where.
#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  const char* const dir = std::getenv("LAUNCHER_PROBE_DIR");
  if (argc < 1 || dir == nullptr) return 2;
  const std::filesystem::path called(argv[0]);
  const auto marker = std::filesystem::path(dir) / called.filename();
  // Written aside and renamed, so a test that sees the marker never reads it half written.
  auto partial = marker;
  partial += ".part";
  {
    std::ofstream out(partial);
    out << called.string() << '\n' << std::filesystem::current_path().string() << '\n';
    if (!out.flush()) return 3;
  }
  std::filesystem::rename(partial, marker);
  return 0;
}
