/*
 * Drives a program through its text menus and picks values out of what it prints. The navigation
 * helpers send one answer at a time, naming the prompt that must follow, and end in the general
 * menu, which is where the next helper has to start. The parsers work on the returned text alone
 * and report a missing item with a value such as -1 or an empty string. The polling helpers join
 * the two, redrawing a screen until it shows what is wanted, and the pair helpers build start and
 * exit sequences on top.
 */
#include "apoyo/pantallas.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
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

std::string muestra_con_menu(Programa& p, unsigned opcion) {
  p.responde(std::to_string(opcion) + "\n", indicador_dispositivo);
  // This screen stops at its own prompt, so two zeros are needed afterwards: one leaves the
  // screen, the other the device menu.
  const std::string pantalla = p.responde("1\n", indicador_pantalla);
  p.responde("0\n", indicador_dispositivo);
  p.responde("0\n", indicador_general);
  return pantalla;
}

std::string inicia_todos(Programa& p) {
  // The option number is looked up by its label, so it need not be known here for each program.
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
  // Reads columna + 1 numbers and keeps the last: after the label, "\t12\t34" with columna 1 reads
  // 12, then 34, and gives 34. Text that is no number fails the stream, which yields -1.
  for (unsigned k = 0; k <= columna; ++k) texto >> valor;
  return texto ? valor : -1;
}

testing::AssertionResult contiene(const std::string& pantalla, const std::string& texto) {
  if (pantalla.find(texto) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no \"" << texto << "\" in:\n" << pantalla;
}

// The screen prints esid twice, hence the repeated line; the 50 Hz rate is fixed in the text.
std::string parametros_discretizador(int id, int esid, unsigned cola, unsigned ldispositivo, unsigned lbus) {
  const std::string e = std::to_string(esid);
  return "\nParámetros del discretizador\n\tid:\t\t\t\t\t" + std::to_string(id) + "\n\tesid:\t\t\t\t\t" + e +
         "\n\tTamaño de cola:\t\t\t\t" + std::to_string(cola) + "\n\tFrecuencia de muestreo:\t\t\t50" +
         "\n\tesid:\t\t\t\t\t" + e + "\n\tTamaño de paquete hacia el dispositivo:\t" + std::to_string(ldispositivo) +
         "\n\tTamaño de paquete hacia el bus:\t\t" + std::to_string(lbus) + "\n\n";
}

std::string supervisado(const std::string& pantalla, unsigned orden) {
  // The newline and the tab enclose the whole order number, so 1 does not match row 11.
  const std::string inicio = "\n" + std::to_string(orden) + "\t";
  const std::size_t i = pantalla.find(inicio);
  if (i == std::string::npos) return "";
  std::istringstream linea(pantalla.substr(i + 1, pantalla.find('\n', i + 1) - i - 1));
  std::string fila, campo;
  // Columns: order, id, an empty one, stop, Hz, count, ...
  for (unsigned k = 0; std::getline(linea, campo, '\t'); ++k) fila += (k == 0 ? "" : "\t") + (k == 5 ? "" : campo);
  // Field 5 is blanked but its tab stays: "1\t1101\t\tSI\t50\t137\t20" becomes
  // "1\t1101\t\tSI\t50\t\t20".
  return fila;
}

namespace {

// A device row reads "  N)\tid\tHz\t\tE1 E2 PA AL\ttime\tnombre"; the first row of the
// last general menu of salida for which elige holds.
template <class Elige>
Fila busca_fila(const std::string& salida, Elige elige) {
  // The text may hold many menus; only the last shows the current state.
  const std::size_t menu = salida.rfind("MENU GENERAL");
  if (menu == std::string::npos) return {};
  std::istringstream lineas(salida.substr(menu));
  for (std::string linea; std::getline(lineas, linea);) {
    const std::size_t columnas = linea.find("\t\t");
    // After the two tabs come 11 characters of states and one tab, so the time starts at 2 + 11 +
    // 1 = 14. Shorter lines are skipped before those offsets are used.
    if (columnas == std::string::npos || linea.size() < columnas + 14 || !elige(linea)) continue;
    return {linea.substr(columnas + 2, 11), std::atof(linea.c_str() + columnas + 14)};
  }
  // A default Fila has empty states and time -1, which callers can tell from a real row.
  return {};
}

}  // namespace

Fila fila(const std::string& salida, unsigned opcion) {
  const std::string inicio = "  " + std::to_string(opcion) + ")\t";
  return busca_fila(salida, [&](const std::string& linea) { return linea.compare(0, inicio.size(), inicio) == 0; });
}

std::string estados(const std::string& salida, const std::string& nombre) {
  // The leading tab makes the whole name column match: "par_mot" does not find "conector par_mot".
  const std::string final_fila = "\t" + nombre;
  return busca_fila(salida, [&](const std::string& linea) {
           return linea.size() >= final_fila.size() &&
                  linea.compare(linea.size() - final_fila.size(), final_fila.size(), final_fila) == 0;
         }).estados;
}

Fila refresca(Programa& p, unsigned opcion) {
  actualiza_lista(p);
  return fila(p.salida(), opcion);
}

bool espera_numero(Programa& p, unsigned opcion, const std::string& etiqueta, unsigned columna,
                   long long minimo) {
  // A missing label counts as -1, so with minimo 0 or more the polling goes on until the label
  // appears or the time limit passes.
  return espera([&] { return numero(muestra(p, opcion), etiqueta, columna) >= minimo; }, sondeo);
}

bool espera_texto(Programa& p, unsigned opcion, const std::string& texto) {
  return espera([&] { return muestra(p, opcion).find(texto) != std::string::npos; }, sondeo);
}

std::string cierre(const char* proceso) {
  return std::string("\n\nDeteniendo hilos... OK\n\nSalida del menú\n\nSalida del programa ") + proceso + "\n";
}

void mata(Programa& p) {
  ASSERT_EQ(kill(p.pid(), SIGKILL), 0);
  // Death by a signal gives no exit code; -1 is what termina is expected to return for it.
  EXPECT_EQ(p.termina(), -1);
}

// Equality, not a search: any extra output before the closing text makes this false.
bool sale(Programa& p, const char* proceso) { return p.responde("0\n", cierre(proceso)) == cierre(proceso); }

// Puesto is declared first in Par, so it exists before both programs that use it and is destroyed
// after them.
Par::Par(const std::string& binario_planta, const std::string& binario_control, int bus)
    : puesto({bus}), planta(binario_planta, puesto), control(binario_control, puesto) {}

bool Par::en_menu() { return planta.espera(indicador_general) && control.espera(indicador_general); }

bool Par::inicia() { return inicia_par(planta, control); }

bool inicia_par(Programa& planta, Programa& control) {
  // Both menus must be up before either side starts; otherwise nothing is started and the result
  // is false.
  if (!planta.espera(indicador_general) || !control.espera(indicador_general)) return false;
  inicia_todos(planta);
  inicia_todos(control);
  return true;
}

void sale_escalonado(Programa& primero, const char* proceso_primero, Programa& segundo,
                     const char* proceso_segundo, unsigned bus_segundo, Puesto& puesto, int bus) {
  sale_escalonado(primero, proceso_primero, segundo, proceso_segundo,
                  [&] { return muestra(segundo, bus_segundo).find("Cabec.Recibida:\t\t\tNO") != std::string::npos; },
                  puesto, bus);
}

void sale_escalonado(Programa& primero, const char* proceso_primero, Programa& segundo,
                     const char* proceso_segundo, const std::function<bool()>& caido, Puesto& puesto,
                     int bus) {
  EXPECT_TRUE(sale(primero, proceso_primero));
  EXPECT_EQ(primero.termina(), 0);
  EXPECT_TRUE(puesto.cola_existe(bus));
  // The second program must see the link down before it leaves, since it removes the queue only
  // when no link is up.
  EXPECT_TRUE(espera(caido, sondeo));
  EXPECT_TRUE(sale(segundo, proceso_segundo));
  EXPECT_EQ(segundo.termina(), 0);
  // An empty list means the program itself removed the queue and left none to collect.
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}
