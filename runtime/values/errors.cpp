/*
 * Turns error numbers into exceptions and Spanish messages; the description is looked up once,
 * when the RuntimeError is built, and kept in it.
 */
#include "forms/values/errors.hpp"

namespace forms {

RuntimeError::RuntimeError(int number) : number_(number), description_(error_description(number)) {}

void raise_error(int number) {
  throw RuntimeError(number);
}

std::string error_description(int number) {
  switch (number) {
    case kInvalidArgument:
      return "Llamada a procedimiento o argumento no válidos";
    case kOverflow:
      return "Desbordamiento";
    case kSubscriptOutOfRange:
      return "Subíndice fuera del intervalo";
    case kTypeMismatch:
      return "No coinciden los tipos";
    // Any number is accepted: those without a case, 0 and negatives included, share this text.
    default:
      return "Error definido por la aplicación o por el objeto";
  }
}

std::string error_message(const RuntimeError& error) {
  return "Error " + std::to_string(error.number()) + " en tiempo de ejecución:\n" +
         error.description();
}

}  // namespace forms
