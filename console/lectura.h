#ifndef CONSOLE_LECTURA_H
#define CONSOLE_LECTURA_H

#include <cstdio>
#include <iostream>
#include <limits>

#include "console/senales.h"

// One number per prompt from standard input, after flushing the prompt.
enum class resultado_lectura { leido, ilegible, fin };

// Reads one number into valor (untouched at end of input). On an unreadable answer the stream's error state is
// cleared and the rest of the line discarded; valor keeps what the stream stored
// (0, or the largest value of its sign for a number out of range).
template <class T>
resultado_lectura lee_numero(T& valor) {
  std::cout.flush();
  // End of input only when no answer is left: a number out of range that runs into
  // the end is still an answer.
  std::cin >> std::ws;
  if (std::cin.eof() || salida_pedida()) return resultado_lectura::fin;
  const bool leido = static_cast<bool>(std::cin >> valor);
  // An answer that was waiting, or being typed, when the program was told to end is not
  // applied: the signal interrupts the read (an error of the stream), or came before it.
  if (salida_pedida() || std::ferror(stdin)) return resultado_lectura::fin;
  if (leido) return resultado_lectura::leido;
  std::cin.clear();
  std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return resultado_lectura::ilegible;
}

// One option number. A negative number, whatever its size, reads as a value above every
// option (the unsigned reading would wrap "-4294967295" onto option 1).
resultado_lectura lee_opcion(unsigned& opcion);

// Console menus: prompt until an answer from 0 to maximo is read; end of input is 0.
unsigned lee_opcion_menu(const char* indicador, unsigned maximo);

// Device screens: an unreadable option counts as 0, end of input too.
unsigned lee_opcion_pantalla();

// Device screens: false at end of input (nothing is to be stored); an unreadable
// value is taken as what the stream stored.
template <class T>
bool lee_valor_pantalla(T& valor) {
  return lee_numero(valor) != resultado_lectura::fin;
}

#endif
