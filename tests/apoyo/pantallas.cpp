#include "apoyo/pantallas.h"

#include <sstream>

#include "apoyo/hilos.h"

namespace {
// A longer interval than a plain condition's: every poll redraws a screen.
const auto sondeo = std::chrono::milliseconds(100);
}  // namespace

std::string muestra(Programa& p, unsigned opcion) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  const std::string pantalla = p.responde("1\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  return pantalla;
}

std::string inicia_todos(Programa& p) {
  return p.responde(std::to_string(p.comando("Iniciar todos")) + "\n", indicador_general);
}

std::string actualiza_lista(Programa& p) {
  return p.responde(std::to_string(p.comando("Actualizar lista")) + "\n", indicador_general);
}

long long numero(const std::string& pantalla, const std::string& etiqueta, unsigned columna) {
  const std::size_t i = pantalla.find(etiqueta);
  if (i == std::string::npos) return -1;
  std::istringstream texto(pantalla.substr(i + etiqueta.size()));
  long long valor = -1;
  for (unsigned k = 0; k <= columna; ++k) texto >> valor;
  return texto ? valor : -1;
}

// A device row reads "  N)\tid\tHz\t\tE1 E2 PA AL\ttime\tnombre".
std::string estados(const std::string& salida, const std::string& nombre) {
  const std::size_t menu = salida.rfind("MENU GENERAL");
  if (menu == std::string::npos) return "";
  std::istringstream lineas(salida.substr(menu));
  std::string linea;
  const std::string final_fila = "\t" + nombre;
  while (std::getline(lineas, linea)) {
    if (linea.size() < final_fila.size() ||
        linea.compare(linea.size() - final_fila.size(), final_fila.size(), final_fila) != 0)
      continue;
    const std::size_t columnas = linea.find("\t\t");
    if (columnas != std::string::npos) return linea.substr(columnas + 2, 11);
  }
  return "";
}

bool espera_numero(Programa& p, unsigned opcion, const std::string& etiqueta, unsigned columna,
                   long long minimo) {
  return espera([&] { return numero(muestra(p, opcion), etiqueta, columna) >= minimo; }, sondeo);
}

bool espera_texto(Programa& p, unsigned opcion, const std::string& texto) {
  return espera([&] { return muestra(p, opcion).find(texto) != std::string::npos; }, sondeo);
}
