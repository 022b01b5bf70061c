/*
 * Hands the cinco form to the Qt runner and returns its result as the exit code.
 */
#include <forms/qt/run.hpp>

#include "cinco.hpp"

int main(int argc, char** argv) {
  return forms::run_program<cinco::Programa>(argc, argv);
}
