#ifndef APOYO_PANTALLAS_H
#define APOYO_PANTALLAS_H

#include <string>

#include "apoyo/programa.h"

// A running program's screens read as a user reads them, one answer at a time, always
// back at the general menu when done.

// Opens a device menu, shows its own screen and goes back; returns what the screen printed.
std::string muestra(Programa& p, unsigned opcion);
// Effective writes of one end (1 or 2) of the connector at that option, from its screen.
unsigned escrituras(Programa& p, unsigned opcion, int extremo);
// Polls a connector's screen until that end has handed over at least n records.
bool espera_escrituras(Programa& p, unsigned opcion, unsigned n, int extremo);
// Polls a device's screen until it holds texto.
bool espera_pantalla(Programa& p, unsigned opcion, const std::string& texto);
// Starts every device from the general menu; returns what the command printed.
std::string inicia_todos(Programa& p);
// Alarm column of every device row of the last general menu printed.
std::string alarmas_del_ultimo_menu(const std::string& salida);

#endif
