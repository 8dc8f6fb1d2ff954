#ifndef APOYO_PANTALLAS_H
#define APOYO_PANTALLAS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apoyo/programa.h"

// A running program's screens, read as a user reads them from its general menu. Every
// call types its answers one at a time through Programa::responde and leaves the
// program in its general menu.

// Lines of the screens that the tests read: a bus's link record, up; a connector's count of
// what each end wrote (the second column: what the discretizer handed its device).
inline const std::string enlace_activo = "Cabec.Recibida:\t\t\tSI\t\t\tSI";
inline const std::string escrituras = "Nº escrituras efectivas:\t";

// Opens device opcion, shows its own screen and goes back; returns what the screen printed.
std::string muestra(Programa& p, unsigned opcion);
// The same for a device whose screen waits for an option of its own (a source, a
// controller): shows it once and leaves it with 0.
std::string muestra_con_menu(Programa& p, unsigned opcion);
// Starts every device, or refreshes the list; returns what the command printed.
std::string inicia_todos(Programa& p);
std::string actualiza_lista(Programa& p);

// The columna-th number (from 0) after etiqueta in a screen ("Filas creadas: ",
// "Nº escrituras efectivas:\t"); -1 when there is none.
long long numero(const std::string& pantalla, const std::string& etiqueta, unsigned columna = 0);
// Whether a screen holds texto; when not, the failure shows the screen.
testing::AssertionResult contiene(const std::string& pantalla, const std::string& texto);
// The parameter lines of a 50 Hz discretizer's screen: its id, link type, queue length and
// the sizes toward its device and toward the bus.
std::string parametros_discretizador(int id, int esid, unsigned cola, unsigned ldispositivo, unsigned lbus);
// The row of the orden-th controller (from 1) on a watchdog's screen, with its count,
// which moves, left empty: "1\t1101\t\tSI\t50\t\t20\tNO\t0\tOK". Empty when there is none.
std::string supervisado(const std::string& pantalla, unsigned orden);

// A device row of the general menu: its states "E1 E2 PA AL" and its run time.
struct Fila {
  std::string estados;
  double tiempo = -1.0;
};
// The row of option opcion in the last general menu of salida; empty when there is none.
Fila fila(const std::string& salida, unsigned opcion);
// The states of the device named nombre in the last general menu of salida; empty when
// that menu has no such row.
std::string estados(const std::string& salida, const std::string& nombre);
// Prints the general menu again and gives the row of option opcion in it.
Fila refresca(Programa& p, unsigned opcion);

// The closing lines of a program that stopped its devices as it left.
std::string cierre(const char* proceso);
// Kills the program with SIGKILL, as a crash would, and reaps it.
void mata(Programa& p);

// Leaves with devices running (answer 0); true when what it printed is exactly the closing
// of a program that stopped its devices.
bool sale(Programa& p, const char* proceso);

// A plant and its controller in two "terminals" sharing one working directory, which
// claims the pair's bus.
struct Par {
  Par(const std::string& binario_planta, const std::string& binario_control, int bus);
  // Both programs at their first general menu.
  bool en_menu();
  // Both at their first general menu, then every device of each started, the plant's first.
  bool inicia();

  Puesto puesto;
  Programa planta;
  Programa control;
};

// The same for two programs that share a Puesto with others: a restarted end, a run
// after a crashed one.
bool inicia_par(Programa& planta, Programa& control);

// The staggered exit of a linked pair, one link on the bus: primero leaves while linked and
// the queue stays for segundo, whose link (its bus screen is option bus_segundo) drops back
// to the handshake; leaving with no link up, segundo removes the queue.
void sale_escalonado(Programa& primero, const char* proceso_primero, Programa& segundo,
                     const char* proceso_segundo, unsigned bus_segundo, Puesto& puesto, int bus);
// The same on a bus of several links: segundo has dropped back once caido holds (polled).
void sale_escalonado(Programa& primero, const char* proceso_primero, Programa& segundo,
                     const char* proceso_segundo, const std::function<bool()>& caido, Puesto& puesto,
                     int bus);

// Poll device opcion's screen, with a generous bound, until a number there reaches minimo
// or until it holds texto.
bool espera_numero(Programa& p, unsigned opcion, const std::string& etiqueta, unsigned columna,
                   long long minimo);
bool espera_texto(Programa& p, unsigned opcion, const std::string& texto);

#endif
