/*
 * Hands Programa to the Qt runner, whose result becomes the exit code.
 */
#include <forms/qt/run.hpp>

#include "siete.hpp"

int main(int argc, char** argv) {
  return forms::run_program<siete::Programa>(argc, argv);
}
