/*
 * Runs ocho::Programa through forms::run_program, whose result becomes the exit status.
 */
#include <forms/qt/run.hpp>

#include "ocho.hpp"

int main(int argc, char** argv) {
  return forms::run_program<ocho::Programa>(argc, argv);
}
