/*
 * Carries one port's records between a device and the bus, or just runs the port when no bus was
 * given. Association settles the shape, allocates the message buffers, opens port 1 on their
 * payloads and then registers them with the bus, so it has to come before the periodic loop. With
 * a bus, each period first exchanges messages and then runs the port, which may write to the
 * device only if fresh data came. The preset variants take their shape from the constructor and
 * enter the loop without closing port 1.
 */
#include "link/discretizador.h"

#include <iostream>

// ----------------------------------------------------------- Discretizador

Discretizador::Discretizador(unsigned muestreo, int id, unsigned cola, Bus* bus_enlace)
    : Conectable(muestreo, id) {
  // Id 0 would give one direction message type 0, which the queue cannot send and the bus refuses
  // to receive.
  if (id == 0) std::cerr << "AVISO: Discretizador con id = 0. La comunicación no será efectiva\n";
  if (bus_enlace != nullptr)
    bus = bus_enlace;
  else
    usa_bus = false;
  parametros.marca1 = Bus::marca1_fija;
  parametros.marca2 = Bus::marca2_fija;
  parametros.id = id;
  parametros.fmuestreo = muestreo;
  // The bus uses this as its sending credit: one is spent per message and one regained per record
  // received. With 0 it would never send data.
  if (cola == 0) {
    std::cerr << "AVISO: Cola en discretizador nula. Se asigna valor 1";
    cola = 1;
  }
  parametros.cola = cola;
}

Discretizador::~Discretizador() {}

bool Discretizador::forma_fija() const {
  return parametros.esid == esid_fijo && parametros.Ldispositivo == ldispositivo_fijo &&
         parametros.Lbus == lbus_fijo;
}

// Once, zero-filled. An empty direction borrows its preset size when both preset
// sizes are set; otherwise nothing is allocated and port 1 is refused.
void Discretizador::crea_mensajes() {
  if (mensaje_envio || mensaje_recepcion) return;
  std::uint32_t lbus = parametros.Lbus, ldispositivo = parametros.Ldispositivo;
  if (lbus == 0 || ldispositivo == 0) {
    if (lbus_fijo == 0 || ldispositivo_fijo == 0) return;
    if (lbus == 0) lbus = lbus_fijo;
    if (ldispositivo == 0) ldispositivo = ldispositivo_fijo;
  }
  // The port works directly on the payload of each message, so nothing is copied in between. With
  // an 8-byte long the payload starts at 16, and an lbus of 16 makes a 32-byte buffer.
  mensaje_envio.reset(new unsigned char[Bus::inicio_carga + lbus]());
  mensaje_recepcion.reset(new unsigned char[Bus::inicio_carga + ldispositivo]());
  datos_envio = mensaje_envio.get() + Bus::inicio_carga;
  datos_recepcion = mensaje_recepcion.get() + Bus::inicio_carga;
}

int Discretizador::asociar(Conector* conector) {
  if (conector != nullptr) {
    int esid = 0;
    unsigned lentrada = 0, lsalida = 0;
    const int r = conector->datos_complementario(&esid, &lentrada, &lsalida);
    if (r == 0) {
      parametros.esid = esid;
      parametros.Ldispositivo = lentrada;
      parametros.Lbus = lsalida;
    }
    // A preset shape must match the connector's in esid and both sizes; a failed query counts as a
    // mismatch.
    if (esid_fijo != 0 && (r != 0 || !forma_fija())) return 2;
    if (parametros.esid == 0) return 2;
    // On a first association a failed query already ended above with 2, as esid was still 0.
    if (r != 0) return r + 1;
  } else {
    parametros.esid = esid_fijo;
    parametros.Ldispositivo = ldispositivo_fijo;
    parametros.Lbus = lbus_fijo;
    if (parametros.esid == 0) return 2;
  }
  crea_mensajes();
  const int p = nuevo_puerto(1, parametros.esid, datos_recepcion, datos_envio, parametros.Ldispositivo,
                             parametros.Lbus);
  if (p != 0) return p + 2;
  // The bus copies the parameters here, so the shape must be final by now.
  if (usa_bus) bus->registrar(this, mensaje_envio.get(), mensaje_recepcion.get());
  // Success is 0 with a connector but 1 with the preset shape; callers test for the one they
  // expect.
  return conector != nullptr ? 0 : 1;
}

int Discretizador::actualiza() {
  if (!usa_bus) return Conectable::actualiza();
  int error = 0;
  // Right after handing data over and taking nothing, the held record is no news.
  const bool no_enviar = obtiene_err_reciente() == 1;
  const int r = bus->lecturaescritura(this, no_enviar, &error);
  retorno_bus.store(r);
  // This is -6 even when no message was waiting, so it does not by itself mean a broken link.
  error_bus.store(error);
  // Bus not ready (-1), not registered (-2) or incompatible peer (-3). The header failures -4 and
  // -5 raise no alarm, because the next period tries again.
  if (r >= -3 && r <= -1) {
    activa_alarma();
  } else if (r >= 2) {
    escribe_dispositivo.store(true);
    modificar_solo_lectura(1, false);
  } else {
    // Only a period with fresh data reaches the device.
    modificar_solo_lectura(1, true);
  }
  return Conectable::actualiza();
}

void Discretizador::rutina() {
  // The port starts closed so that the buffer's initial zeros do not reach the device before the
  // first record does.
  if (modificar_solo_lectura(1, true) == -1) std::cerr << "AVISO: Discretizador sin conectar a un dispositivo\n";
  while (obtiene_ejecucion()) Discretizador::actualiza();
}

void Discretizador::propiedades() {
  std::cout << "\n\n-------- PROPIEDADES DEL DISCRETIZADOR ------------------------------\n\n";
  std::cout << "\nParámetros del discretizador";
  std::cout << "\n\tid:\t\t\t\t\t" << parametros.id;
  std::cout << "\n\tesid:\t\t\t\t\t" << parametros.esid;
  std::cout << "\n\tTamaño de cola:\t\t\t\t" << parametros.cola;
  std::cout << "\n\tFrecuencia de muestreo:\t\t\t" << parametros.fmuestreo;
  std::cout << "\n\tesid:\t\t\t\t\t" << parametros.esid;
  std::cout << "\n\tTamaño de paquete hacia el dispositivo:\t" << parametros.Ldispositivo;
  std::cout << "\n\tTamaño de paquete hacia el bus:\t\t" << parametros.Lbus;
  // Both values are from the last period, and stay 0 without a bus.
  std::cout << "\n\nError del Bus:\t\t\t\t" << error_bus.load();
  std::cout << "\nCodigo de retorno del Bus:\t\t" << retorno_bus.load();
  std::cout << "\nEscribe a dispositivo:\t\t" << si_no(escribe_dispositivo.load());
  std::cout << "\nCondición de alarma:\t\t" << si_no(obtiene_alarma());
  std::cout << "\n\nInformación: la condición de alarma se activa por incompatibilidad con el otro";
  std::cout << "\n             discretizador al otro lado del bus o por no poder haberse";
  std::cout << "\n             habilitado una línea en el sistema de cola de mensajes";
  std::cout << "\n---------------------------------------------------------------------";
}

void Discretizador::propiedades_base() { Conectable::propiedades_base(); }

// ------------------------------------------------------- Discretizador_HW1

Discretizador_HW1::Discretizador_HW1(unsigned muestreo, int id, int esid, unsigned ldispositivo, unsigned lbus,
                                     unsigned cola, Bus* bus_enlace)
    : Discretizador(muestreo, id, cola, bus_enlace) {
  // Negated in unsigned arithmetic, so that no argument overflows.
  esid_fijo = static_cast<int>(0u - static_cast<unsigned>(esid));
  // The bus compares sizes crosswise: 4 towards the device and 16 towards the bus need a peer with
  // 16 and 4.
  ldispositivo_fijo = ldispositivo;
  lbus_fijo = lbus;
}

int Discretizador_HW1::asociar() {
  const int r = Discretizador::asociar(nullptr);
  std::cout << "///////////////////// err = " << r << "\n\n";
  return r;
}

int Discretizador_HW1::actualiza() { return Discretizador::actualiza(); }

// Port 1 stays as created: writable.
void Discretizador_HW1::rutina() {
  while (obtiene_ejecucion()) Discretizador::actualiza();
}

// ------------------------------------------------------- Discretizador_HW2

Discretizador_HW2::Discretizador_HW2(unsigned muestreo, int id, int esid, unsigned lbus, unsigned ldispositivo)
    : Discretizador(muestreo, id, 1, nullptr) {
  esid_fijo = esid;
  // The sizes arrive here in the opposite order to the other preset variant, lbus first.
  ldispositivo_fijo = ldispositivo;
  lbus_fijo = lbus;
}

int Discretizador_HW2::actualiza() { return Discretizador::actualiza(); }

// The base loop would make port 1 read-only, and without a bus no update would open it again.
void Discretizador_HW2::rutina() {
  while (obtiene_ejecucion()) Discretizador::actualiza();
}
