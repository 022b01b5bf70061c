/*
 * Hands Programa to the Qt runner, whose result becomes the exit code.
 */
#include <forms/qt/run.hpp>

#include "seis.hpp"

int main(int argc, char** argv) {
  return forms::run_program<seis::Programa>(argc, argv);
}
