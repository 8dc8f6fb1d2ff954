/*
 * Wires a device under test to what it needs for stepping without threads: far ends for its ports,
 * connectors, and on request a watchdog, buses or a recorder. The pieces pass through pon, which
 * takes ownership and fixes their place in the order that paso follows on the calling thread. The
 * first call to bus also moves the process into a new directory, and destroying the Montaje moves
 * it back.
 */
#include "montaje.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

Directorio::Directorio(int id_bus) {
  char actual[PATH_MAX];
  if (getcwd(actual, sizeof actual) == nullptr) throw std::runtime_error("getcwd");
  anterior = actual;
  // Two directories may share a key: claim it before any bus opens it.
  for (int intento = 0; intento < 20 && cola == -1; ++intento) {
    char plantilla[] = "/tmp/bench_dispositivos_XXXXXX";
    if (mkdtemp(plantilla) == nullptr) throw std::runtime_error("mkdtemp");
    // IPC_EXCL makes msgget fail when the key is already taken, so a clash drops this directory
    // and the next try makes another, up to 20 times.
    cola = msgget(ftok(plantilla, id_bus), IPC_CREAT | IPC_EXCL | 0660);
    if (cola == -1)
      rmdir(plantilla);
    else
      ruta = plantilla;
  }
  if (cola == -1 || chdir(ruta.c_str()) != 0) throw std::runtime_error("no queue key of our own");
}

Directorio::~Directorio() {
  // A System V queue outlives the process unless it is removed explicitly.
  msgctl(cola, IPC_RMID, nullptr);
  if (chdir(anterior.c_str()) == 0) rmdir(ruta.c_str());
}

Extremo::Extremo(int esid, unsigned lentrada, unsigned lsalida) : Conectable(0, 99) {
  nuevo_puerto(1, esid, sale, entra, lentrada, lsalida);
}

Watchdog<float>* Montaje::vigilante() {
  if (vigilante_ == nullptr) vigilante_ = pon(new Watchdog<float>(20, 5101));
  return vigilante_;
}

Bus* Montaje::bus(int tipo) {
  if (!directorio) directorio = std::make_unique<Directorio>(id_bus);
  Bus*& b = buses[tipo != 0];
  if (b == nullptr) b = pon(new Bus(id_bus, static_cast<tipo_proceso>(tipo)));
  return b;
}

Grabador* Montaje::grabador(Grabador* g) {
  pon(g);
  Conector_rec* c = pon(new Conector_rec(7701, g));
  pon(new Extremo(1, 16, 4))->conectar(c, 1);
  pon(new Extremo(-1, 4, 16))->conectar(c, 1);
  c->crea_sonda(false, 0, dato_float, "a");
  c->crea_sonda(false, 4, dato_float, "b");
  c->crea_sonda(false, 8, dato_float, "c");
  c->crea_sonda(false, 12, dato_bool, "d");
  c->crea_sonda(true, 0, dato_float, "e");
  g->actualizar_datos();
  return g;
}

void Montaje::paso() {
  for (const std::unique_ptr<Dispositivo>& pieza : piezas) pieza->actualiza();
}

// Ports are numbered from 1 and no device here has more than a few.
void Montaje::da_extremos(Conectable& d) {
  for (unsigned puerto = 1; puerto <= 8; ++puerto) {
    auto conector = std::make_unique<Conector>(6000 + static_cast<int>(puerto));
    // A nonzero result skips this number and frees the unused connector. Otherwise the connector
    // already holds the device's side, from which the far end's shape is derived.
    if (d.conectar(conector.get(), puerto) != 0) continue;
    int esid = 0;
    unsigned lentrada = 0, lsalida = 0;
    conector->datos_complementario(&esid, &lentrada, &lsalida);
    pon(new Extremo(esid, lentrada, lsalida))->conectar(conector.get(), 1);
    pon(conector.release());
  }
}
