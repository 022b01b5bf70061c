/*
 * Starts tres::Programa in a Qt window and returns its exit code.
 */
#include <forms/qt/run.hpp>

#include "tres.hpp"

int main(int argc, char** argv) {
  return forms::run_program<tres::Programa>(argc, argv);
}
