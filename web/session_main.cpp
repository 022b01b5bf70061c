/*
 * Passes the command line and programs::all() to run_session, whose result becomes the exit
 * status.
 */
#include <programs/programs.hpp>

#include "forms/web/session.hpp"

int main(int argc, char** argv) {
  return forms::web::run_session(argc, argv, programs::all());
}
