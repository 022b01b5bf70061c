/*
 * Hands the cuatro form to the Qt runner and returns its result as the exit code.
 */
#include <forms/qt/run.hpp>

#include "cuatro.hpp"

int main(int argc, char** argv) {
  return forms::run_program<cuatro::Programa>(argc, argv);
}
