/*
 * Counts periods without a heartbeat for the registered controllers and, where asked, stops a
 * silent one and joins its thread. Every period cuenta raises the counters, which sigo_operativo
 * resets from the controller threads; vence marks an overrun and takes the thread over, and
 * une_detenidos joins it once its future is ready. mtx_controladores guards the entries while the
 * threads run; detenciones is touched by the watchdog's own routine alone and needs no lock.
 */
#include "control/watchdog.h"

#include <chrono>
#include <iostream>

#include "control/controlador.h"

namespace {

const char* texto_status(int status) {
  switch (status) {
    case 0: return "OK";
    case 1: return "DETENIENDOSE";
    case 2: return "DETENIDO";
  }
  return "";
}

// Joining an object that holds no thread would throw.
void une(std::thread& hilo) {
  if (hilo.joinable()) hilo.join();
}

}  // namespace

Watchdog<float>::Watchdog(unsigned muestreo, int id) : Dispositivo(muestreo, id) {}

// A start-up operation: called before the watchdog or any controller runs.
int Watchdog<float>::registrar(Controlador<float>* controlador, unsigned maximo, bool detener) {
  if (controlador == nullptr) return -1;
  plantilla_controlador entrada;
  entrada.supervisado = controlador;
  entrada.id = controlador->obtiene_id();
  entrada.fmuestreo = controlador->obtiene_muestreo();
  // A limit of 0 is stored as 1; the -2 reports the change, though the entry is registered all the
  // same.
  entrada.max_conteo = maximo == 0 ? 1 : maximo;
  entrada.detener = detener;
  controladores.push_back(entrada);
  return maximo == 0 ? -2 : 0;
}

// A timed-out entry is never reset again.
void Watchdog<float>::sigo_operativo(Controlador<float>* controlador) {
  std::lock_guard<std::mutex> bloqueo(mtx_controladores);
  for (plantilla_controlador& e : controladores)
    if (e.supervisado == controlador && !e.alarma) e.conteo = 0;
}

// Tests validity first: waiting on a future without a state is not defined.
int Watchdog<float>::futuro_preparado(const std::future<unsigned long>& futuro) {
  if (!futuro.valid()) {
    const std::future_error sin_estado(std::future_errc::no_state);
    std::cerr << "\n Se ha interceptado una excepción con std::future. Mensaje: " << sin_estado.what() << "\n";
    return -1;
  }
  return futuro.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? 1 : 0;
}

void Watchdog<float>::cuenta() {
  std::lock_guard<std::mutex> bloqueo(mtx_controladores);
  for (unsigned i = 0; i < controladores.size(); ++i) {
    plantilla_controlador& e = controladores[i];
    if (e.alarma) continue;
    // With max_conteo 3, three passes without a heartbeat bring conteo to 3 and are tolerated; the
    // fourth makes it 4 and expires the entry.
    if (++e.conteo > e.max_conteo) vence(i);
  }
}

// Time-out of entry indice, with mtx_controladores held.
void Watchdog<float>::vence(unsigned indice) {
  plantilla_controlador& e = controladores[indice];
  activa_alarma();
  e.alarma = true;
  if (!e.detener) return;
  plantilla_detencion detencion;
  detencion.indice = indice;
  // Takes mtx_estado while mtx_controladores is held; code that holds mtx_estado must therefore
  // not call sigo_operativo, or the two could deadlock.
  e.supervisado->acaba_forzado(e.err, detencion.hilo, detencion.futuro);
  // On an error no thread was handed over, so the entry goes straight to 2 with nothing to join.
  if (e.err != 0) {
    e.status = 2;
    return;
  }
  detenciones.push_back(std::move(detencion));
  e.status = 1;
}

int Watchdog<float>::status_de(unsigned indice) {
  std::lock_guard<std::mutex> bloqueo(mtx_controladores);
  return controladores[indice].status;
}

void Watchdog<float>::marca_detenido(unsigned indice) {
  std::lock_guard<std::mutex> bloqueo(mtx_controladores);
  controladores[indice].status = 2;
}

// Joins, without the lock, each stopped thread whose future shows it has ended.
void Watchdog<float>::une_detenidos() {
  for (plantilla_detencion& d : detenciones) {
    if (status_de(d.indice) != 1) continue;
    const int preparado = futuro_preparado(d.futuro);
    // Not finished yet: joining now would hold up the counting for the other controllers.
    if (preparado == 0) continue;
    // Any other value leaves the future empty: the next pass joins.
    if (preparado == 1 && d.futuro.get() != valor_finalizacion) continue;
    // The lock must be free here: the ending controller may still be waiting for it in
    // sigo_operativo.
    une(d.hilo);
    marca_detenido(d.indice);
  }
}

int Watchdog<float>::actualiza() {
  cuenta();
  une_detenidos();
  return Dispositivo::actualiza();
}

// Stopping the watchdog ends only after every controller it was stopping is joined.
void Watchdog<float>::rutina() {
  while (obtiene_ejecucion()) Watchdog<float>::actualiza();
  // These joins block without asking the future, as no period is left to keep.
  for (plantilla_detencion& d : detenciones) {
    if (status_de(d.indice) != 1) continue;
    une(d.hilo);
    marca_detenido(d.indice);
  }
  detenciones.clear();
}

void Watchdog<float>::propiedades() {
  std::vector<plantilla_controlador> copia;
  {
    std::lock_guard<std::mutex> bloqueo(mtx_controladores);
    // Printing from a copy keeps slow console output from blocking heartbeats and counting.
    copia = controladores;
  }
  std::cout << "\n\n-------- PROPIEDADES DEL WATCHDOG -----------------------------------\n\n";
  std::cout << "Controlador\tid\tDetener\tfmuestreo\tconteo\tmax.conteo\talarma\terr\tstatus\n\n";
  for (unsigned i = 0; i < copia.size(); ++i) {
    const plantilla_controlador& e = copia[i];
    std::cout << i + 1 << "\t" << e.id << "\t\t" << si_no(e.detener) << "\t" << e.fmuestreo << "\t" << e.conteo
              << "\t" << e.max_conteo << "\t" << si_no(e.alarma) << "\t" << e.err << "\t"
              << texto_status(e.status) << "\n";
  }
  std::cout << "\n---------------------------------------------------------------------";
}

void Watchdog<float>::propiedades_base() { Dispositivo::propiedades(); }
