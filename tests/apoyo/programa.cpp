/*
 * Drives a program as a user at a keyboard would, turning a missing reply into a test failure.
 * responde and recibe_senal note how much output has been collected, act, and let espera_desde
 * wait for the text beyond that point. ejecuta instead writes the whole input at once and returns
 * the status and both outputs after the end.
 */
#include "apoyo/programa.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include "apoyo/hilos.h"

const char* const indicador_general = "Seleccione opción (puede ser un dispositivo o un comando general -> ";
const char* const indicador_dispositivo = "Seleccione opción de dispositivo -> ";
const char* const indicador_pantalla = "Seleccione opción -> ";

namespace {
const auto limite = std::chrono::seconds(60);
}

Programa::Programa(const std::string& binario, const Puesto& puesto) : proceso(binario, puesto.ruta()) {}

bool Programa::espera(const std::string& texto) { return proceso.espera_salida(texto, 0, limite); }

std::string Programa::responde(const std::string& respuesta, const std::string& texto) {
  // One answer at a time: a second one would let a later wait see the first one's prompt.
  if (respuesta.find('\n') + 1 != respuesta.size())
    ADD_FAILURE() << "one answer, ending in its newline, at a time: \"" << respuesta << "\"";
  // Marks the end of what earlier waits collected, so wait for the previous prompt before typing
  // the next answer.
  const std::size_t desde = salida().size();
  proceso.escribe(respuesta);
  return espera_desde(desde, "the answer \"" + respuesta + "\"", texto);
}

bool Programa::teclea(const std::string& texto) {
  proceso.escribe(texto);
  // The leading :: is needed, since plain espera would name the member. An empty pipe shows that
  // the text was read, not that it was acted on.
  return ::espera([&] { return proceso.sin_leer() == 0; }, std::chrono::milliseconds(1), limite);
}

std::string Programa::recibe_senal(int senal, const std::string& texto) {
  const std::size_t desde = salida().size();
  kill(pid(), senal);
  return espera_desde(desde, "the signal " + std::to_string(senal), texto);
}

std::string Programa::espera_desde(std::size_t desde, const std::string& causa, const std::string& texto) {
  if (!proceso.espera_salida(texto, desde, limite)) {
    ADD_FAILURE() << "after " << causa << " no \"" << texto << "\" came; it printed:\n" << salida().substr(desde);
    return salida().substr(desde);
  }
  const std::size_t fin = salida().find(texto, desde) + texto.size();
  return salida().substr(desde, fin - desde);
}

unsigned Programa::comando(const std::string& texto) const {
  const std::size_t menu = salida().rfind("MENU GENERAL");
  if (menu == std::string::npos) return 0;
  const std::size_t linea = salida().find(") " + texto, menu);
  if (linea == std::string::npos) return 0;
  const std::size_t numero = salida().rfind("  ", linea) + 2;
  return static_cast<unsigned>(std::strtoul(salida().c_str() + numero, nullptr, 10));
}

int Programa::termina() { return proceso.termina(limite); }

Resultado ejecuta(const std::string& binario, const std::string& entrada, const Puesto& puesto) {
  Proceso p(binario, puesto.ruta());
  p.escribe(entrada);
  const int estado = p.termina(limite);
  return {estado, p.salida(), p.errores()};
}

Resultado ejecuta(const std::string& binario, const std::string& entrada) {
  // With no buses, this Puesto claims no keys and only supplies the directory.
  const Puesto puesto;
  return ejecuta(binario, entrada, puesto);
}

std::string programa(const std::string& nombre) { return std::string(BINARIOS) + "/" + nombre; }
std::string fixture(const std::string& nombre) { return std::string(FIXTURES) + "/" + nombre; }
