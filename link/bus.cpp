#include "link/bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "link/discretizador.h"

namespace {

std::uint32_t lee_palabra(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void escribe_palabra(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

void escribe_tipo(unsigned char* mensaje, long tipo) { std::memcpy(mensaje, &tipo, sizeof tipo); }

// A type of 0 or below would take messages of other types: nothing can arrive on it.
ssize_t recibe(int cola, void* mensaje, std::size_t cuerpo, long tipo, int opciones) {
  if (tipo <= 0) return -1;
  return msgrcv(cola, mensaje, cuerpo, tipo, IPC_NOWAIT | opciones);
}

// A process that runs, or that this one may not signal, is still there.
bool vive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Messages that a run which ended without closing left behind would be taken for a new
// peer's. They go when neither the queue's last sender nor its last receiver runs; a queue
// that a running process uses is left as it is. The look and the emptying are one step
// under the directory's lock, so of two processes started at the same moment the second
// sees the first as the last receiver and never takes what the first sends after.
void retira_restos(int cola) {
  const int directorio = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directorio != -1) flock(directorio, LOCK_EX);
  msqid_ds estado;
  if (msgctl(cola, IPC_STAT, &estado) == 0 && !vive(estado.msg_lspid) && !vive(estado.msg_lrpid)) {
    struct {
      long tipo;
      unsigned char cuerpo[sizeof(plantilla_datos_discretizador_sv)];
    } resto;
    for (msgqnum_t i = 0; i < estado.msg_qnum; ++i)
      if (msgrcv(cola, &resto, sizeof resto.cuerpo, 0, IPC_NOWAIT | MSG_NOERROR) == -1) break;
  }
  if (directorio != -1) close(directorio);
}

// An existing queue that grants anything to other users is not ours to trust.
int abre_cola(key_t clave) {
  const int cola = msgget(clave, IPC_CREAT | 0660);
  if (cola == -1) return -1;
  msqid_ds estado;
  if (msgctl(cola, IPC_STAT, &estado) != 0 || (estado.msg_perm.mode & 0007) != 0) return -1;
  retira_restos(cola);
  return cola;
}

bool compatibles(const plantilla_datos_discretizador_sv& local, const plantilla_datos_discretizador_sv& remoto) {
  const std::int64_t suma = static_cast<std::int64_t>(local.esid) + remoto.esid;
  return suma == 0 && local.Ldispositivo == remoto.Lbus && local.Lbus == remoto.Ldispositivo;
}

struct mensaje_cabecera {
  long tipo;
  plantilla_datos_discretizador_sv cuerpo;
};
static_assert(offsetof(mensaje_cabecera, cuerpo) == sizeof(long), "header body right after the type");

}  // namespace

Bus::Bus(int id, tipo_proceso tipo_bus) : Dispositivo(0, id), tipo(tipo_bus) {
  clave = ftok(".", id);
  if (clave == -1) {
    std::cerr << "ERROR: No se pudo obtener id de la cola de mensajes del bus";
    return;
  }
  id_cola = abre_cola(clave);
  if (id_cola == -1) {
    std::cerr << "ERROR: No se pudo crear la cola de mensajes del bus";
    return;
  }
  preparado = true;
}

// Links that are up are closed and the queue left to the peer; with none up the queue goes.
Bus::~Bus() {
  bool cierre_enviado = false;
  for (std::size_t i = 0; i < operaciones.size(); ++i) {
    if (operaciones[i].cabecera_recibida && operaciones[i].cabecera_confirmada) {
      envia_cierre(locales[i]);
      cierre_enviado = true;
    }
  }
  if (!cierre_enviado && id_cola != -1) msgctl(id_cola, IPC_RMID, nullptr);
}

void Bus::envia_cierre(const plantilla_datos_discretizador_sv& local) {
  std::vector<unsigned char> mensaje(inicio_carga + local.Lbus, 0);
  escribe_tipo(mensaje.data(), tipo_envio(local.id));
  escribe_palabra(mensaje.data() + inicio_bandera, 1);
  msgsnd(id_cola, mensaje.data(), palabras_datos + local.Lbus, IPC_NOWAIT);
}

long Bus::tipo_envio(int id) const {
  if (tipo == 0) return id;
  if (tipo == 1) return id + 10000L;
  return 0;
}

long Bus::tipo_recepcion(int id) const {
  if (tipo == 0) return id + 10000L;
  if (tipo == 1) return id;
  return 0;
}

bool Bus::registrar(Discretizador* d, unsigned char* mensaje_envio, unsigned char* mensaje_recepcion) {
  const plantilla_datos_discretizador_sv copia = d->obtiene_parametros();
  plantilla_operacion_bus op;
  op.mensaje_envio = mensaje_envio;
  op.mensaje_recepcion = mensaje_recepcion;
  std::lock_guard<std::mutex> bloqueo(mtx);
  for (std::size_t i = 0; i < locales.size(); ++i) {
    if (locales[i].id == copia.id) {
      locales[i] = copia;
      remotos[i] = plantilla_datos_discretizador_sv();
      operaciones[i] = op;
      return true;
    }
  }
  locales.push_back(copia);
  remotos.push_back(plantilla_datos_discretizador_sv());
  operaciones.push_back(op);
  return false;
}

int Bus::busca(int id) {
  for (std::size_t i = 0; i < locales.size(); ++i)
    if (locales[i].id == id) return static_cast<int>(i + 1);
  return 0;
}

int Bus::lecturaescritura(Discretizador* d, bool no_enviar, int* error) {
  if (!preparado) return -1;
  std::lock_guard<std::mutex> bloqueo(mtx);
  const int id = d->obtiene_id();
  const long envio = tipo_envio(id);
  const long recepcion = tipo_recepcion(id);
  std::size_t i = 0;
  while (i < locales.size() && locales[i].id != id) ++i;
  if (i == locales.size()) return -2;
  plantilla_operacion_bus& op = operaciones[i];
  if (op.enviar_cabecera && !envia_cabecera(locales[i], op, envio)) return -4;
  if (op.esperar_cabecera) {
    const int r = recibe_cabecera(i, envio, recepcion);
    if (r != 0) return r;
  } else {
    if (op.incompatible) return -3;
    if (!op.cabecera_recibida) return 0;
  }
  if (!op.cabecera_confirmada) return 0;
  return intercambia_datos(i, recepcion, no_enviar, error);
}

bool Bus::envia_cabecera(const plantilla_datos_discretizador_sv& local, plantilla_operacion_bus& op,
                         long tipo_msg) {
  const mensaje_cabecera mensaje{tipo_msg, local};
  if (msgsnd(id_cola, &mensaje, sizeof mensaje.cuerpo, IPC_NOWAIT) != 0) return false;
  op.enviar_cabecera = false;
  return true;
}

// Header phase: 0 when the exchange goes on, -5 or -3 when it ends here.
int Bus::recibe_cabecera(std::size_t i, long envio, long recepcion) {
  plantilla_datos_discretizador_sv& local = locales[i];
  plantilla_operacion_bus& op = operaciones[i];
  // One byte more than a header, truncating: a longer message is taken and refused
  // like a short one, so nothing can sit in front of the peer's header for good.
  struct {
    long tipo;
    unsigned char cuerpo[sizeof(plantilla_datos_discretizador_sv) + 1];
  } mensaje;
  const ssize_t n = recibe(id_cola, &mensaje, sizeof mensaje.cuerpo, recepcion, MSG_NOERROR);
  if (n != static_cast<ssize_t>(sizeof(plantilla_datos_discretizador_sv))) return -5;
  plantilla_datos_discretizador_sv cabecera;
  std::memcpy(&cabecera, mensaje.cuerpo, sizeof cabecera);
  if (cabecera.marca1 != marca1_fija || cabecera.marca2 != marca2_fija) return -5;

  // Before its first header this side has sent no acknowledging header of its own.
  const bool sin_confirmar_aun = !op.cabecera_recibida;
  remotos[i] = cabecera;
  op.cabecera_recibida = true;
  local.confirmacion = 1;
  if (cabecera.confirmacion != 0) {
    op.esperar_cabecera = false;
    op.cabecera_confirmada = true;
  } else {
    op.enviar_cabecera = true;
  }
  if (!compatibles(local, cabecera)) op.incompatible = true;
  escribe_tipo(op.mensaje_envio, envio);
  if (cabecera.cola < local.cola) {
    local.cola = cabecera.cola;
    op.difieren_colas = true;
  }
  op.conteo = local.cola;
  if (cabecera.fmuestreo != local.fmuestreo) op.difieren_fmuestreos = true;
  if (op.incompatible) return -3;
  // Up on an acknowledgement meant for an earlier run of this side (a restarted
  // process): the peer still waits for ours, so send it once; a failure retries.
  if (op.cabecera_confirmada && sin_confirmar_aun) {
    op.enviar_cabecera = true;
    envia_cabecera(local, op, envio);
  }
  return 0;
}

int Bus::intercambia_datos(std::size_t i, long recepcion, bool no_enviar, int* error) {
  const plantilla_datos_discretizador_sv& local = locales[i];
  plantilla_operacion_bus& op = operaciones[i];
  int resultado = 0;
  bool fallo = false;
  if (op.conteo > 0 && !no_enviar) {
    escribe_palabra(op.mensaje_envio + inicio_conteo, op.conteo);
    escribe_palabra(op.mensaje_envio + inicio_bandera, 0);
    --op.conteo;
    resultado = 1;
    if (msgsnd(id_cola, op.mensaje_envio, palabras_datos + local.Lbus, IPC_NOWAIT) != 0) {
      // The credit comes back: a transiently full queue must not stall both sides.
      ++op.conteo;
      fallo = true;
    }
  }
  const std::size_t esperado = palabras_datos + local.Ldispositivo;
  const ssize_t n = recibe(id_cola, op.mensaje_recepcion, esperado, recepcion, 0);
  // A message of another size was taken but is nobody's data.
  if (n != static_cast<ssize_t>(esperado)) {
    fallo = true;
  } else {
    op.conteo_remoto = lee_palabra(op.mensaje_recepcion + inicio_conteo);
    if (lee_palabra(op.mensaje_recepcion + inicio_bandera) != 0) {
      reinicia_enlace(i);
    } else {
      if (op.conteo < local.cola) ++op.conteo;
      resultado |= 2;
    }
  }
  if (fallo) *error = -6;
  return resultado;
}

// The peer closed: back to the handshake; incompatibility and an adopted queue length stay.
void Bus::reinicia_enlace(std::size_t i) {
  plantilla_operacion_bus& op = operaciones[i];
  locales[i].confirmacion = 0;
  op.conteo = 0;
  op.conteo_remoto = 0;
  op.enviar_cabecera = true;
  op.esperar_cabecera = true;
  op.cabecera_recibida = false;
  op.cabecera_confirmada = false;
  op.difieren_colas = false;
  op.difieren_fmuestreos = false;
  plantilla_datos_discretizador_sv& remoto = remotos[i];
  const std::uint32_t m1 = remoto.marca1, m2 = remoto.marca2;
  remoto = plantilla_datos_discretizador_sv();
  remoto.marca1 = m1;
  remoto.marca2 = m2;
}

void Bus::propiedades() {
  tipo_proceso copia_tipo;
  int copia_cola;
  bool copia_preparado;
  std::vector<plantilla_datos_discretizador_sv> copia_locales, copia_remotos;
  std::vector<plantilla_operacion_bus> copia_operaciones;
  {
    std::lock_guard<std::mutex> bloqueo(mtx);
    copia_tipo = tipo;
    copia_cola = id_cola;
    copia_preparado = preparado;
    copia_locales = locales;
    copia_remotos = remotos;
    copia_operaciones = operaciones;
  }
  const char* texto_tipo = copia_tipo == 0 ? "Controlador" : copia_tipo == 1 ? "Planta" : "";
  std::cout << "\n\n-------- PROPIEDADES DEL BUS ----------------------------------------\n\n";
  std::cout << "Propiedades generales del bus: ";
  std::cout << "\n\nTipo de bus: " << texto_tipo << "\tIdentificación de cola:" << copia_cola
            << "\tEl bus está preparado: " << si_no(copia_preparado);
  for (std::size_t i = 0; i < copia_locales.size(); ++i) {
    const plantilla_datos_discretizador_sv& l = copia_locales[i];
    const plantilla_datos_discretizador_sv& r = copia_remotos[i];
    const plantilla_operacion_bus& op = copia_operaciones[i];
    std::cout << "\n\n<<DISCRETIZADOR " << i + 1 << " >>";
    std::cout << "\n\n\t\tDiscretizador Local 1\t\tDiscretizador Remoto\n";
    std::cout << "\nID:\t\t\t\t" << l.id << "\t\t\t" << r.id;
    std::cout << "\nESID:\t\t\t\t" << l.esid << "\t\t\t" << r.esid;
    std::cout << "\nCola:\t\t\t\t" << l.cola << "\t\t\t" << r.cola;
    std::cout << "\nfMuestreo:\t\t\t" << l.fmuestreo << "\t\t\t" << r.fmuestreo;
    std::cout << "\nLdispositivo:\t\t\t" << l.Ldispositivo << "\t\t\t" << r.Ldispositivo;
    std::cout << "\nLbus:\t\t\t\t" << l.Lbus << "\t\t\t" << r.Lbus;
    std::cout << "\nConteo:\t\t\t\t" << op.conteo << "\t\t\t" << op.conteo_remoto;
    std::cout << "\nCabec.Recibida:\t\t\t" << si_no(op.cabecera_recibida) << "\t\t\t"
              << si_no(op.cabecera_confirmada);
    std::cout << "\n\tIncompatible: " << si_no(op.incompatible) << "\nDifieren colas: " << si_no(op.difieren_colas)
              << "\tDifieren fmuestreos: " << si_no(op.difieren_fmuestreos);
    if (i + 1 < copia_locales.size()) {
      std::cout << "\n\n<<Introduzca cualquier texto para continuar>>";
      std::cout.flush();
      std::string palabra;
      std::cin >> palabra;
    }
  }
  std::cout << "\n\n---------------------------------------------------------------------\n\n\n";
}

void Bus::propiedades_base() { Dispositivo::propiedades_base(); }
