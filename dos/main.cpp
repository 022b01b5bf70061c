/*
 * Hands the dos form to the Qt runner and returns its result as the exit code.
 */
#include <forms/qt/run.hpp>

#include "dos.hpp"

int main(int argc, char** argv) {
  return forms::run_program<dos::Programa>(argc, argv);
}
