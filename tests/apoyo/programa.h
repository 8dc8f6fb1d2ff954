#ifndef APOYO_PROGRAMA_H
#define APOYO_PROGRAMA_H

#include <chrono>
#include <string>

#include "apoyo/proceso.h"
#include "apoyo/puesto.h"

// The prompts of the console and of the device screens.
extern const char* const indicador_general;
extern const char* const indicador_dispositivo;
extern const char* const indicador_pantalla;

// A program (or a console fixture) run in a Puesto and driven as a user drives it: type
// one answer, then wait for the text that this answer produces. Only what is printed
// after the answer was typed counts, so a prompt that an earlier answer printed can
// never be taken for this answer's.
class Programa {
 public:
  Programa(const std::string& binario, const Puesto& puesto);

  // Waits for texto anywhere in the output so far (the first screen, say).
  bool espera(const std::string& texto);
  // Types respuesta and waits, with a generous bound, for texto after that point;
  // returns what was printed from that point to the end of texto (a failure of the
  // test, with what was printed instead, when it never comes).
  std::string responde(const std::string& respuesta, const std::string& texto);
  // Types texto and waits until the program has read it: an answer not yet ended, say.
  bool teclea(const std::string& texto);
  // Sends the signal senal and waits for texto after that point, as responde does.
  std::string recibe_senal(int senal, const std::string& texto);
  // The number of the all-device command whose text starts with texto ("Iniciar todos",
  // "Actualizar lista") in the last general menu printed; 0 when it is not offered.
  unsigned comando(const std::string& texto) const;
  // Ends standard input, reads everything until the program ends and gives its exit
  // status (-1 when it had to be killed).
  int termina();

  const std::string& salida() const { return proceso.salida(); }
  const std::string& errores() const { return proceso.errores(); }
  pid_t pid() const { return proceso.obtiene_pid(); }

 private:
  std::string espera_desde(std::size_t desde, const std::string& causa, const std::string& texto);

  Proceso proceso;
};

struct Resultado {
  int estado;
  std::string salida;
  std::string errores;
};

// Runs binario in the Puesto with the whole of entrada on standard input, then end of
// input: the program reads its answers in order, so nothing here depends on timing.
Resultado ejecuta(const std::string& binario, const std::string& entrada, const Puesto& puesto);
// The same in a Puesto of its own, for a program that opens no queue.
Resultado ejecuta(const std::string& binario, const std::string& entrada);

// Path of a program of the system and of a test fixture.
std::string programa(const std::string& nombre);
std::string fixture(const std::string& nombre);

#endif
