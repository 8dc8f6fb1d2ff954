#ifndef APOYO_CATALOGO_H
#define APOYO_CATALOGO_H

#include <ostream>
#include <vector>

// The sixteen programs of the system as a user first meets them: what their first
// general menu lists, what starting everything announces, and the bus each one opens.

// A device row of the first general menu.
struct FilaInicial {
  int id;
  unsigned hz;  // 0: a connector or the bus, which can never be started
  const char* nombre;
};

struct ProgramaDelSistema {
  const char* programa;
  int bus;  // 0: the program opens no queue
  std::vector<FilaInicial> filas;
  std::vector<int> inicio;  // the ids that start all announces, in order
  const char* proceso;
  const char* previo;  // printed before the first menu
};

void PrintTo(const ProgramaDelSistema& c, std::ostream* os);
// The bus ids whose keys a Puesto for the program claims: none or its one bus.
std::vector<int> buses(const ProgramaDelSistema& c);

extern const ProgramaDelSistema programas_del_sistema[16];

#endif
