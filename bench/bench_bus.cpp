// A bus exchange of the motor loop against raw queue calls of the same sizes.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <cstring>

#include "comparacion.h"
#include "link/discretizador.h"
#include "montaje.h"

namespace {

// One message of the bus's layout: the type, then the counted words.
struct Mensaje {
  long tipo;
  unsigned char cuerpo[64];
};

// One exchange each side, as the two discretizers make them once per period: the
// plant sends its record and takes the command, the controller the other way
// round. The baseline sends and receives the same two messages on a queue of its own.
void IntercambioBus(benchmark::State& estado) {
  Montaje m;
  Discretizador* planta = m.enlaza(new Discretizador(50, 4101, 2, m.bus(1)), 3, 16, 4);
  Discretizador* control = m.enlaza(new Discretizador(50, 4101, 2, m.bus(0)), -3, 4, 16);
  int error = 0;
  int r_planta = 0, r_control = 0;
  auto intercambio = [&] {
    r_planta = m.bus(1)->lecturaescritura(planta, false, &error);
    r_control = m.bus(0)->lecturaescritura(control, false, &error);
  };
  for (int i = 0; i < 16; ++i) intercambio();
  // 3: sent and received on both sides, or the figure is not of a data exchange.
  if (r_planta != 3 || r_control != 3) {
    estado.SkipWithError("the link did not come up");
    return;
  }

  const int cola = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
  const std::size_t l_planta = Bus::palabras_datos + planta->obtiene_parametros().Lbus;
  const std::size_t l_control = Bus::palabras_datos + control->obtiene_parametros().Lbus;
  Mensaje dato{4101 + 10000, {}}, orden{4101, {}}, recibido{0, {}};
  compara(estado, intercambio, [&] {
    msgsnd(cola, &dato, l_planta, IPC_NOWAIT);
    msgrcv(cola, &recibido, l_planta, dato.tipo, IPC_NOWAIT);
    msgsnd(cola, &orden, l_control, IPC_NOWAIT);
    msgrcv(cola, &recibido, l_control, orden.tipo, IPC_NOWAIT);
  });
  msgctl(cola, IPC_RMID, nullptr);
  if (r_planta != 3 || r_control != 3) estado.SkipWithError("the link dropped while measured");
}
BENCHMARK(IntercambioBus)->Name("Bus/intercambio_contra_msgsnd_msgrcv");

}  // namespace
