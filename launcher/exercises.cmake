# The eight exercises in order: name and one line on what it does.
# Read by the launcher (its list) and by the packaging (menu entries and icons).
set(FORMS_EXERCISES
  "uno|cuenta veinte enteros por su signo"
  "dos|tabla de multiplicar de un entero"
  "tres|el carácter de un texto en una posición"
  "cuatro|los últimos cinco caracteres de un texto"
  "cinco|los caracteres de las posiciones impares"
  "seis|números pares, uno por segundo"
  "siete|tres textos deletreados a la vez"
  "ocho|si un entero es primo")
