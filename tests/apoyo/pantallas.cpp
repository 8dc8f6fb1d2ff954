#include "apoyo/pantallas.h"

#include <chrono>
#include <sstream>

#include "apoyo/hilos.h"

namespace {
const auto sondeo = std::chrono::milliseconds(100);
}

std::string muestra(Programa& p, unsigned opcion) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  const std::string pantalla = p.responde("1\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  return pantalla;
}

unsigned escrituras(Programa& p, unsigned opcion, int extremo) {
  const std::string pantalla = muestra(p, opcion);
  const std::string etiqueta = "Nº escrituras efectivas:\t";
  const std::size_t i = pantalla.find(etiqueta);
  if (i == std::string::npos) return 0;
  std::istringstream fila(pantalla.substr(i + etiqueta.size()));
  unsigned primer_extremo = 0, segundo_extremo = 0;
  fila >> primer_extremo >> segundo_extremo;
  if (!fila) return 0;
  return extremo == 1 ? primer_extremo : segundo_extremo;
}

bool espera_escrituras(Programa& p, unsigned opcion, unsigned n, int extremo) {
  return espera([&] { return escrituras(p, opcion, extremo) >= n; }, sondeo);
}

bool espera_pantalla(Programa& p, unsigned opcion, const std::string& texto) {
  return espera([&] { return muestra(p, opcion).find(texto) != std::string::npos; }, sondeo);
}

std::string inicia_todos(Programa& p) {
  return p.responde(std::to_string(p.comando("Iniciar todos")) + "\n", indicador_general);
}

// Device rows read "  N)\tid\tHz\t\tE1 E2 PA AL\t...".
std::string alarmas_del_ultimo_menu(const std::string& salida) {
  std::istringstream menu(salida.substr(salida.rfind("MENU GENERAL")));
  std::string linea, alarmas;
  while (std::getline(menu, linea)) {
    const std::size_t estados = linea.find("\t\t");
    if (linea.compare(0, 2, "  ") != 0 || estados == std::string::npos || linea.size() < estados + 13) continue;
    alarmas += linea.substr(estados + 11, 2);
  }
  return alarmas;
}
