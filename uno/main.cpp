/*
 * Starts uno::Programa in a Qt window and returns its exit code.
 */
#include <forms/qt/run.hpp>

#include "uno.hpp"

int main(int argc, char** argv) {
  return forms::run_program<uno::Programa>(argc, argv);
}
