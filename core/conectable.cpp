/*
 * Gives a device numbered ports and, once per period, exchanges the bytes of each connected one. A
 * port is first described by nuevo_puerto, then bound by conectar while the device is stopped;
 * from then on actualiza calls the connector for it, in the device's own thread, before waiting
 * out the period. The console's report and the read-only switch share the port lock with that
 * pass.
 */
#include "core/conectable.h"

#include <iostream>

#include "core/conector.h"

Conectable::Conectable(unsigned muestreo, int id) : Dispositivo(muestreo, id) {}

Conectable::~Conectable() {}

Conectable::parametros_conectable* Conectable::busca_puerto(unsigned puerto) {
  for (parametros_conectable& p : puertos)
    if (p.puerto == puerto) return &p;
  return nullptr;
}

// Returns 1 for unusable arguments and 2 for a number already taken. Only the buffer addresses are
// kept, so both buffers must outlive the port's use.
int Conectable::nuevo_puerto(unsigned puerto, int esid, unsigned char* entrada, unsigned char* salida,
                             unsigned lentrada, unsigned lsalida) {
  if (puerto == 0 || esid == 0 || (entrada == nullptr && salida == nullptr) || (lentrada == 0 && lsalida == 0))
    return 1;
  // A direction that carries bytes needs somewhere to copy them from or to.
  if ((lentrada != 0 && entrada == nullptr) || (lsalida != 0 && salida == nullptr)) return 1;
  if (busca_puerto(puerto) != nullptr) return 2;
  parametros_conectable nuevo;
  nuevo.puerto = puerto;
  nuevo.esid = esid;
  nuevo.entrada = entrada;
  nuevo.salida = salida;
  nuevo.lentrada = lentrada;
  nuevo.lsalida = lsalida;
  puertos.push_back(nuevo);
  return 0;
}

// Results 1 to 3 are refusals made here; the connector's own come back raised by 3, so its 4, for
// lengths that do not match, arrives as 7.
int Conectable::conectar(Conector* conector, unsigned puerto) {
  if (obtiene_ejecucion()) return 1;
  if (puerto == 0 || puertos.empty() || conector == nullptr) return 2;
  parametros_conectable* p = busca_puerto(puerto);
  if (p == nullptr) return 2;
  if (p->asignado) return 3;
  p->asignado = true;
  p->conector = conector;
  const int r = conector->registrar(this, p->esid, p->entrada, p->salida, p->lentrada, p->lsalida);
  if (r > 0) {
    std::cerr << "ERROR: Al registrar conector. Codigo de error = " << r << "\n";
    return r + 3;
  }
  return 0;
}

int Conectable::modificar_solo_lectura(unsigned puerto, bool solo_lectura) {
  // Under the port lock: the console copies the port list under it.
  std::lock_guard<std::mutex> bloqueo(mtx_puertos);
  for (parametros_conectable& p : puertos) {
    if (p.puerto == puerto && p.asignado) {
      p.solo_lectura = solo_lectura;
      return 0;
    }
  }
  return -1;
}

int Conectable::actualiza() {
  {
    std::lock_guard<std::mutex> bloqueo(mtx_puertos);
    for (parametros_conectable& p : puertos) {
      if (!p.asignado) continue;
      p.sal = p.conector->entradasalida(this, p.solo_lectura);
      err_reciente.store(p.sal);
    }
  }
  // Called with the port lock released: it sleeps and may wait at a closed gate, and a paused
  // device would otherwise block the report until resumed.
  return Dispositivo::actualiza();
}

void Conectable::propiedades() {
  std::vector<parametros_conectable> copia;
  {
    std::lock_guard<std::mutex> bloqueo(mtx_puertos);
    copia = puertos;
  }
  std::cout << "\nPROPIEDADES DEL CONECTABLE:\n";
  std::cout << "Puerto\tesid\tAsignado\tlentrada\tlsalida\tsal\tSolo lectura\n";
  for (const parametros_conectable& p : copia) {
    std::cout << p.puerto << "\t" << p.esid << "\t\t" << si_no(p.asignado) << "\t\t" << p.lentrada << "\t"
              << p.lsalida << "\t" << p.sal << "\t" << si_no(p.solo_lectura) << "\n";
  }
}

void Conectable::propiedades_base() {
  Conectable::propiedades();
  Dispositivo::propiedades_base();
}
