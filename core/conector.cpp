/*
 * Passes fixed-size blocks of bytes between two devices through two one-slot mailboxes, and lets a
 * recorder sample them. The first registration sizes the mailboxes and the second must mirror it;
 * after that each device calls entradasalida from its own thread, under mtx_buzones. The recording
 * variant copies both mailboxes under the same lock, and its probes point into those copies, so
 * reading a probe does not touch the exchange.
 */
#include "core/conector.h"

#include <cstring>
#include <iostream>

#include "recorder/grabador.h"

// Frequency 0 leaves the connector not executable, so inicia refuses it: it has no thread and
// works in those of its two ends.
Conector::Conector(int id) : Dispositivo(0, id) {}

Conector::~Conector() {}

// The second end must cross the lengths and negate the esid of the first. If the first has esid 3,
// lentrada 8 and lsalida 4, the second needs -3, 4 and 8; other lengths return 4, another esid 5.
// Refusals come before any member is written.
int Conector::registrar(Conectable* dispositivo, int esid, unsigned char* entrada, unsigned char* salida,
                        unsigned lentrada, unsigned lsalida) {
  if (dispositivo == nullptr || esid == 0 || (lentrada == 0 && lsalida == 0)) return 1;
  if ((lentrada != 0 && entrada == nullptr) || (lsalida != 0 && salida == nullptr)) return 1;
  if (dispositivo->obtiene_ejecucion()) return 2;
  // Two places only, and one device is never both ends.
  if (extremo[1] != nullptr || dispositivo == extremo[0]) return 3;
  int k = 0;
  if (extremo[0] != nullptr) {
    if (lentrada != lsalida_extremo[0] || lsalida != lentrada_extremo[0]) return 4;
    if (esid + esid_extremo[0] != 0) return 5;
    k = 1;
  } else {
    // The first end sizes both mailboxes. Its lsalida is the second end's lentrada, so buzon[1]
    // fits what the second will write. The parentheses zero the bytes.
    if (lentrada > 0) buzon[0].reset(new unsigned char[lentrada]());
    if (lsalida > 0) buzon[1].reset(new unsigned char[lsalida]());
  }
  extremo[k] = dispositivo;
  id_extremo[k] = dispositivo->obtiene_id();
  esid_extremo[k] = esid;
  lentrada_extremo[k] = lentrada;
  lsalida_extremo[k] = lsalida;
  entrada_extremo[k] = entrada;
  salida_extremo[k] = salida;
  return 0;
}

int Conector::datos_complementario(int* esid, unsigned* lentrada, unsigned* lsalida) const {
  if (extremo[0] == nullptr) return 1;
  if (extremo[1] != nullptr) return 2;
  *esid = -esid_extremo[0];
  *lentrada = lsalida_extremo[0];
  *lsalida = lentrada_extremo[0];
  return 0;
}

// The caller first fills its own mailbox, then empties the other's, so one call can return 3. A
// mailbox not yet read is not overwritten: the reader gets the older block and the writer tries
// again on its next call. With solo_lectura the caller still receives.
int Conector::entradasalida(Conectable* llamante, bool solo_lectura) {
  std::lock_guard<std::mutex> bloqueo(mtx_buzones);
  accesos.fetch_add(1);
  int k;
  if (llamante != nullptr && llamante == extremo[0])
    k = 0;
  else if (llamante != nullptr && llamante == extremo[1])
    k = 1;
  else
    return -1;
  const int o = 1 - k;
  int resultado = 0;
  if (!escrito[k].load() && !solo_lectura && lentrada_extremo[k] != 0) {
    std::memcpy(buzon[k].get(), entrada_extremo[k], lentrada_extremo[k]);
    escrito[k].store(true);
    escrituras[k].fetch_add(1);
    resultado |= 1;
  }
  if (lsalida_extremo[k] != 0 && escrito[o].load()) {
    std::memcpy(salida_extremo[k], buzon[o].get(), lsalida_extremo[k]);
    escrito[o].store(false);
    resultado |= 2;
  }
  return resultado;
}

int Conector::actualiza() { return Dispositivo::actualiza(); }

void Conector::propiedades() {
  auto estado = [](bool escrito_buzon) { return escrito_buzon ? "ESCRITO" : "LEIDO"; };
  std::cout << "\n\n-------- PROPIEDADES DEL CONECTOR -----------------------------------\n\n";
  std::cout << "\t\tDispositivo en extremo 1\t\tDispositivo en extremo 2\n";
  std::cout << "\nID:\t\t\t\t" << id_extremo[0] << "\t\t\t" << id_extremo[1];
  std::cout << "\nESID:\t\t\t\t" << esid_extremo[0] << "\t\t\t" << esid_extremo[1];
  std::cout << "\nLentrada:\t\t\t" << lentrada_extremo[0] << "\t\t\t" << lentrada_extremo[1];
  std::cout << "\nLsalida:\t\t\t" << lsalida_extremo[0] << "\t\t\t" << lsalida_extremo[1];
  // Each counter is read once, so the writes and the bytes printed agree even while the ends go on
  // exchanging.
  const unsigned w0 = escrituras[0].load();
  const unsigned w1 = escrituras[1].load();
  std::cout << "\nNº escrituras efectivas:\t" << w0 << "\t\t\t" << w1;
  std::cout << "\nBytes totales:\t\t\t" << w0 * lentrada_extremo[0] << "\t\t\t" << w1 * lentrada_extremo[1];
  std::cout << "\nFlag escrito/leído:\t\t" << estado(escrito[0].load()) << "\t\t\t" << estado(escrito[1].load());
  std::cout << "\nConteo global de accesos:" << accesos.load() << "\n\n";
  std::cout << "---------------------------------------------------------------------\n\n\n";
}

void Conector::propiedades_base() { Dispositivo::propiedades(); }

// ------------------------------------------------------------ Conector_rec

Conector_rec::Conector_rec(int id, Grabador* grabador) : Conector(id) {
  if (grabador != nullptr)
    grabador->registrar(this);
  else
    activa_alarma();
}

Conector_rec::~Conector_rec() {}

int Conector_rec::registrar(Conectable* dispositivo, int esid, unsigned char* entrada, unsigned char* salida,
                            unsigned lentrada, unsigned lsalida) {
  const int r = Conector::registrar(dispositivo, esid, entrada, salida, lentrada, lsalida);
  if (r != 0) return r;
  // An accepted end has at least one non-zero length, so one copy exists after the first
  // registration even on a one-way connector, and the second leaves the copies in place.
  if (copia_buzon[0] == nullptr && copia_buzon[1] == nullptr) {
    if (lentrada_extremo[0] > 0) copia_buzon[0].reset(new unsigned char[lentrada_extremo[0]]());
    if (lsalida_extremo[0] > 0) copia_buzon[1].reset(new unsigned char[lsalida_extremo[0]]());
  }
  return 0;
}

// Under the exchange's own lock: a copy never mixes two hand-overs. Flags and
// counters are left alone.
void Conector_rec::recoleccion() {
  std::lock_guard<std::mutex> bloqueo(mtx_buzones);
  // A direction of length 0 has neither mailbox nor copy, and memcpy must not be given null
  // pointers.
  if (lentrada_extremo[0] != 0) std::memcpy(copia_buzon[0].get(), buzon[0].get(), lentrada_extremo[0]);
  if (lsalida_extremo[0] != 0) std::memcpy(copia_buzon[1].get(), buzon[1].get(), lsalida_extremo[0]);
}

int Conector_rec::crea_sonda(bool io, unsigned pos, tipo_datos_rec tipo, const std::string& etiqueta) {
  unsigned char* copia = copia_buzon[io ? 1 : 0].get();
  // With a length of 8, a float at pos 4 ends at 8 and fits; at pos 5 it would end at 9 and is
  // refused.
  const unsigned longitud = io ? lsalida_extremo[0] : lentrada_extremo[0];
  if (copia == nullptr) return -1;
  // In 64 bits, so that no position wraps back inside the copy.
  if (std::uint64_t{pos} + static_cast<std::uint64_t>(obtiene_sizeof(tipo)) > longitud) return -2;
  plantilla_datos_rec sonda;
  sonda.id = obtiene_id();
  sonda.origen = this;
  sonda.pos = pos;
  sonda.tipo = tipo;
  sonda.io = io;
  sonda.direccion = copia + pos;
  sonda.etiqueta = etiqueta;
  std::lock_guard<std::mutex> bloqueo(mtx_sondas);
  sondas.push_back(sonda);
  return 0;
}

// Returns a copy of the list, so the caller can walk it without the lock while crea_sonda adds
// more.
std::vector<plantilla_datos_rec> Conector_rec::obtener_datos() {
  std::lock_guard<std::mutex> bloqueo(mtx_sondas);
  return sondas;
}

int Conector_rec::obtiene_sizeof(tipo_datos_rec tipo) {
  switch (tipo) {
    case dato_float: return 4;
    case dato_double: return 8;
    case dato_int: return 4;
    case dato_char: return 1;
    case dato_bool: return 1;
  }
  return 0;
}

void Conector_rec::propiedades() { Conector::propiedades(); }

void Conector_rec::propiedades_base() { Dispositivo::propiedades(); }
