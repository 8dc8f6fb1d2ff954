// The bus and its discretizers. A test that opens a message queue runs in a fresh
// directory of its own (the key depends on it) and removes the directory's queues
// when it ends, passed or not.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/hilos.h"
#include "apoyo/programa.h"
#include "core/conector.h"
#include "link/bus.h"
#include "link/discretizador.h"
#include "link/discretizador_motorcc_hw1.h"
#include "link/discretizador_motorcc_hw2.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int id_bus = 3101;
constexpr int id_disc = 4101;
constexpr long tipo_control = id_disc;         // what a controller process sends
constexpr long tipo_planta = id_disc + 10000;  // what a plant process sends
const tipo_proceso control_k = tipo_proceso(0);
const tipo_proceso planta_k = tipo_proceso(1);

// Each test works in a directory of its own whose queue key it has claimed, so two
// tests whose directories happen to share a key never share a queue.
class LinkBus : public testing::Test {
 protected:
  void SetUp() override {
    char actual[4096];
    ASSERT_NE(getcwd(actual, sizeof actual), nullptr);
    anterior = actual;
    ASSERT_EQ(chdir(puesto.ruta().c_str()), 0);
  }

  // What a test leaves on its key is its own: the Puesto removes it.
  void TearDown() override {
    puesto.retira_colas();
    EXPECT_EQ(chdir(anterior.c_str()), 0);
  }

  Puesto puesto{{id_bus}};

 private:
  std::string anterior;
};

int cola() { return msgget(ftok(".", id_bus), 0); }
// The queue as a bus would make it, for a test that needs it before any bus opens it.
int crea_cola() { return msgget(ftok(".", id_bus), IPC_CREAT | 0660); }

unsigned en_cola() {
  msqid_ds estado;
  if (msgctl(cola(), IPC_STAT, &estado) != 0) return 0;
  return static_cast<unsigned>(estado.msg_qnum);
}

// ----------------------------------------------------------- the raw peer

void envia_crudo(long tipo, const Bytes& cuerpo) {
  Bytes m(sizeof(long) + cuerpo.size());
  std::memcpy(m.data(), &tipo, sizeof tipo);
  if (!cuerpo.empty()) std::memcpy(m.data() + sizeof(long), cuerpo.data(), cuerpo.size());
  ASSERT_EQ(msgsnd(cola(), m.data(), cuerpo.size(), IPC_NOWAIT), 0);
}

std::optional<Bytes> recibe_crudo(long tipo) {
  Bytes m(sizeof(long) + 4096);
  const ssize_t n = msgrcv(cola(), m.data(), 4096, tipo, IPC_NOWAIT);
  if (n < 0) return std::nullopt;
  return Bytes(m.begin() + sizeof(long), m.begin() + sizeof(long) + n);
}

std::vector<Bytes> vacia(long tipo) {
  std::vector<Bytes> todos;
  while (std::optional<Bytes> m = recibe_crudo(tipo)) todos.push_back(*m);
  return todos;
}

plantilla_datos_discretizador_sv como_cabecera(const Bytes& m) {
  plantilla_datos_discretizador_sv h;
  std::memcpy(&h, m.data(), sizeof h);
  return h;
}

Bytes cabecera(int esid, std::uint32_t ldispositivo, std::uint32_t lbus, unsigned char confirmacion,
               std::uint32_t longitud_cola = 2, std::uint32_t marca1 = Bus::marca1_fija,
               std::uint32_t marca2 = Bus::marca2_fija) {
  plantilla_datos_discretizador_sv h;
  h.marca1 = marca1;
  h.marca2 = marca2;
  h.id = id_disc;
  h.esid = esid;
  h.cola = longitud_cola;
  h.fmuestreo = 50;
  h.Ldispositivo = ldispositivo;
  h.Lbus = lbus;
  h.confirmacion = confirmacion;
  Bytes b(sizeof h);
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

// The controller's header that fits a plant end of shape (-3, 4 in, 16 out).
Bytes cabecera_control(unsigned char confirmacion) { return cabecera(3, 16, 4, confirmacion); }

Bytes datos(std::uint32_t conteo, std::uint32_t bandera, const Bytes& carga) {
  Bytes b(8 + carga.size());
  std::memcpy(b.data(), &conteo, 4);
  std::memcpy(b.data() + 4, &bandera, 4);
  if (!carga.empty()) std::memcpy(b.data() + 8, carga.data(), carga.size());
  return b;
}

std::uint32_t palabra(const Bytes& m, std::size_t en) {
  std::uint32_t v;
  std::memcpy(&v, m.data() + en, 4);
  return v;
}

// What a bus put on the queue, oldest first: H0 or H1 (header, by its acknowledgement),
// D (data) or X (closing).
std::string clases(long tipo) {
  std::string s;
  for (const Bytes& m : vacia(tipo)) {
    if (!s.empty()) s += " ";
    if (m.size() == sizeof(plantilla_datos_discretizador_sv))
      s += como_cabecera(m).confirmacion != 0 ? "H1" : "H0";
    else
      s += palabra(m, 4) != 0 ? "X" : "D";
  }
  return s;
}

Bytes flotante(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// ------------------------------------------------------- ends and devices

// A discretizer end with a preset shape and its buffers in view, whose bus
// exchanges the test makes itself.
class Extremo : public Discretizador {
 public:
  Extremo(Bus* b, int esid, unsigned ldispositivo, unsigned lbus, unsigned longitud_cola = 2,
          unsigned muestreo = 50, int id = id_disc)
      : Discretizador(muestreo, id, longitud_cola, b) {
    esid_fijo = esid;
    ldispositivo_fijo = ldispositivo;
    lbus_fijo = lbus;
    asociar(nullptr);
  }
  int intercambia(bool no_enviar = false) {
    error = 0;
    return bus->lecturaescritura(this, no_enviar, &error);
  }
  // What a restarted process would be: the same end, registered afresh.
  bool registra_de_nuevo() { return bus->registrar(this, mensaje_envio.get(), mensaje_recepcion.get()); }
  unsigned char* envio() { return datos_envio; }
  unsigned char* recepcion() { return datos_recepcion; }
  int error = 0;
};

// The two ends of one link in one process: a plant end (-3, receives 4, sends 16)
// and a controller end (3, receives 16, sends 4).
struct Par {
  Par(unsigned cola_planta = 2, unsigned cola_control = 2, unsigned f_planta = 50, unsigned f_control = 50)
      : p(planta.get(), -3, 4, 16, cola_planta, f_planta), c(control.get(), 3, 16, 4, cola_control, f_control) {}
  // Either bus may leave first, as its process would; its end is not used after that.
  std::unique_ptr<Bus> planta = std::make_unique<Bus>(id_bus, planta_k);
  std::unique_ptr<Bus> control = std::make_unique<Bus>(id_bus, control_k);
  Extremo p;
  Extremo c;
};

// A device with one port: it offers `sale` to the link and receives into `llega`.
struct Equipo {
  Equipo(int esid, unsigned lsale, unsigned lllega) : sale(lsale), llega(lllega) {
    d.nuevo_puerto(1, esid, sale.data(), llega.data(), lsale, lllega);
  }
  void ofrece(const Bytes& registro) { std::memcpy(sale.data(), registro.data(), sale.size()); }
  // One period; the result of its port exchange.
  int periodo() {
    d.actualiza();
    return d.obtiene_err_reciente();
  }
  Bytes sale, llega;
  Conectable d{50, 1};
};

// The programs' order: the device's port, the discretizer's association, its port.
// A template: each discretizer class has an association of its own.
template <class D>
int cablea(Equipo& e, Conector& c, D& d) {
  e.d.conectar(&c, 1);
  const int r = d.asociar(&c);
  d.conectar(&c, 1);
  return r;
}

std::string pantalla(Dispositivo& d) {
  CaptureStdout();
  d.propiedades();
  return GetCapturedStdout();
}

std::string retorno_en_pantalla(int r) { return "\nCodigo de retorno del Bus:\t\t" + std::to_string(r) + "\n"; }

std::string cabeza_pantalla(const char* tipo, int id_cola, const char* preparado) {
  return std::string("\n\n-------- PROPIEDADES DEL BUS ----------------------------------------\n\n") +
         "Propiedades generales del bus: \n\nTipo de bus: " + tipo + "\tIdentificación de cola:" +
         std::to_string(id_cola) + "\tEl bus está preparado: " + preparado;
}

const std::string pie_pantalla = "\n\n---------------------------------------------------------------------\n\n\n";

// A freshly registered end: its own shape, nothing of the peer yet.
std::string tabla_sin_par(unsigned n, int id, int esid, unsigned ldispositivo, unsigned lbus) {
  return "\n\n<<DISCRETIZADOR " + std::to_string(n) + " >>" +
         "\n\n\t\tDiscretizador Local 1\t\tDiscretizador Remoto\n" + "\nID:\t\t\t\t" + std::to_string(id) +
         "\t\t\t0" + "\nESID:\t\t\t\t" + std::to_string(esid) + "\t\t\t0" + "\nCola:\t\t\t\t2\t\t\t0" +
         "\nfMuestreo:\t\t\t50\t\t\t0" + "\nLdispositivo:\t\t\t" + std::to_string(ldispositivo) + "\t\t\t0" +
         "\nLbus:\t\t\t\t" + std::to_string(lbus) + "\t\t\t0" + "\nConteo:\t\t\t\t0\t\t\t0" +
         "\nCabec.Recibida:\t\t\tNO\t\t\tNO" + "\n\tIncompatible: NO\nDifieren colas: NO\tDifieren fmuestreos: NO";
}

// ------------------------------------------------------------- handshake

struct Resultado_intercambio {
  int resultado;
  int error;
};

bool operator==(const Resultado_intercambio& a, const Resultado_intercambio& b) {
  return a.resultado == b.resultado && a.error == b.error;
}

std::ostream& operator<<(std::ostream& o, const Resultado_intercambio& r) {
  return o << "(" << r.resultado << ", " << r.error << ")";
}

// P and C: one exchange of the plant or the controller end; p and c: the same with
// no_enviar; R: the plant end registered afresh, as a restarted plant process.
std::vector<Resultado_intercambio> recorre(Par& par, const std::string& pasos) {
  std::vector<Resultado_intercambio> r;
  for (char paso : pasos) {
    Extremo& e = (paso == 'P' || paso == 'p' || paso == 'R') ? par.p : par.c;
    if (paso == 'R') {
      e.registra_de_nuevo();
      continue;
    }
    const int res = e.intercambia(paso == 'p' || paso == 'c');
    r.push_back({res, e.error});
  }
  return r;
}

TEST_F(LinkBus, SecuenciasDeEnlaceYVentanaDeCreditos) {
  const Resultado_intercambio sin_cabecera{-5, 0}, tomada{0, 0}, envia_sin_datos{1, -6}, ambos{3, 0},
      recibe{2, 0}, nada{0, -6};
  const std::vector<Resultado_intercambio> alternando = {sin_cabecera, tomada, tomada, sin_cabecera,
                                                         envia_sin_datos, ambos};
  auto con = [](std::vector<Resultado_intercambio> a, const std::vector<Resultado_intercambio>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Caso {
    const char* nombre;
    std::string pasos;
    std::vector<Resultado_intercambio> esperado;
    unsigned quedan;  // messages left on the queue at the end
  };
  const std::vector<Caso> casos = {
      {"una parte sola: su cabecera espera al par", "PPP", {sin_cabecera, sin_cabecera, sin_cabecera}, 1},
      {"la planta mucho antes",
       "PPCPCPCPC",
       {sin_cabecera, sin_cabecera, tomada, tomada, sin_cabecera, envia_sin_datos, ambos, ambos, ambos},
       1},
      {"el control mucho antes",
       "CCPCPCPCP",
       {sin_cabecera, sin_cabecera, tomada, tomada, sin_cabecera, envia_sin_datos, ambos, ambos, ambos},
       1},
      {"alternando", "PCPCPC", alternando, 1},
      {"el reconocimiento del primero ya espera al segundo",
       "PPCPPCPC",
       {sin_cabecera, sin_cabecera, tomada, tomada, sin_cabecera, envia_sin_datos, ambos, ambos},
       1},
      // The restarted plant links on the controller's acknowledgement of its former
      // run and tells its own at once, so the controller links too. The controller's
      // repeated header then sits before its data on the plant's side, too long for
      // a data receive: that direction stays stuck, as after any restart mid-link.
      {"la planta reiniciada a mitad del saludo",
       "PCPRCPCCPP",
       {sin_cabecera, tomada, tomada, sin_cabecera, envia_sin_datos, tomada, ambos, envia_sin_datos, nada},
       3},
      // The plant runs ahead by the window and stops; the controller takes the two at
      // full credit, which adds nothing: it too can send only two.
      {"ventana de creditos y no_enviar",
       "PCPCPC"
       "PPPcccPCCCpP",
       con(alternando, {ambos, envia_sin_datos, nada, recibe, recibe, nada, nada, envia_sin_datos, envia_sin_datos,
                        nada, recibe, ambos}),
       1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    {
      Par par;
      EXPECT_EQ(recorre(par, caso.pasos), caso.esperado);
      EXPECT_EQ(en_cola(), caso.quedan);
      vacia(0);
    }
    // Both ends left with a link up or not; a fresh queue for the next case.
    if (cola() != -1) msgctl(cola(), IPC_RMID, nullptr);
  }
}

TEST_F(LinkBus, DatosDeUnLadoAlOtroYCuentaDeCreditos) {
  Par par;
  recorre(par, "PCPCPC");
  const Bytes registro = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::memcpy(par.p.envio(), registro.data(), registro.size());
  const Bytes voltaje = flotante(1.5f);
  std::memcpy(par.c.envio(), voltaje.data(), voltaje.size());
  EXPECT_EQ(par.p.intercambia(), 3);
  EXPECT_EQ(par.c.intercambia(), 3);
  EXPECT_EQ(Bytes(par.c.recepcion(), par.c.recepcion() + 16), registro);
  EXPECT_EQ(par.p.intercambia(), 3);
  EXPECT_EQ(Bytes(par.p.recepcion(), par.p.recepcion() + 4), voltaje);
  // The count word carries the sender's credits before the send; the screen shows it.
  const std::string control = pantalla(*par.control);
  EXPECT_NE(control.find("\nConteo:\t\t\t\t2\t\t\t1\n"), std::string::npos) << control;
  EXPECT_NE(control.find("\nDifieren colas: NO\tDifieren fmuestreos: NO"), std::string::npos) << control;
}

TEST_F(LinkBus, ColaMenorDelParYFrecuenciaDistinta) {
  Par par(2, 5, 100, 50);
  EXPECT_EQ(recorre(par, "PCPCPC").back().resultado, 3);
  const std::string control = pantalla(*par.control);
  EXPECT_NE(control.find("\nCola:\t\t\t\t2\t\t\t2"), std::string::npos) << control;
  EXPECT_NE(control.find("\nfMuestreo:\t\t\t50\t\t\t100"), std::string::npos) << control;
  EXPECT_NE(control.find("\nDifieren colas: SI\tDifieren fmuestreos: SI"), std::string::npos) << control;
  const std::string planta = pantalla(*par.planta);
  EXPECT_NE(planta.find("\nDifieren colas: NO\tDifieren fmuestreos: SI"), std::string::npos) << planta;
  // The discretizer's own screen keeps the length it was built with.
  EXPECT_NE(pantalla(par.c).find("\n\tTamaño de cola:\t\t\t\t5\n"), std::string::npos);
  // The adopted window: after the exchange above it holds two credits, not five.
  EXPECT_EQ(recorre(par, "CCC"), (std::vector<Resultado_intercambio>{{1, -6}, {1, -6}, {0, -6}}));
}

TEST_F(LinkBus, TipoDeProcesoDesconocidoNoEnviaNunca) {
  Bus bus(id_bus, tipo_proceso(2));
  Extremo e(&bus, 3, 16, 4);
  envia_crudo(tipo_control, cabecera(-3, 4, 16, 1));
  EXPECT_EQ(e.intercambia(), -4);
  EXPECT_EQ(e.intercambia(), -4);
  EXPECT_EQ(en_cola(), 1u);
  EXPECT_NE(pantalla(bus).find("\n\nTipo de bus: \tIdentificación de cola:"), std::string::npos);
}

TEST_F(LinkBus, CompatibilidadDeFormas) {
  struct Caso {
    const char* nombre;
    int esid_local;
    int esid_par;
    std::uint32_t ldispositivo_par, lbus_par;
    int esperado;
  };
  const Caso casos[] = {
      {"formas complementarias", 3, -3, 4, 16, 0},
      {"tipos que no suman 0", 3, 3, 4, 16, -3},
      {"lo que recibe no es lo que el par envia", 3, -3, 4, 12, -3},
      {"lo que envia no es lo que el par recibe", 3, -3, 8, 16, -3},
      {"la suma desbordaria a 0", INT_MIN, INT_MIN, 4, 16, -3},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    {
      Bus bus(id_bus, control_k);
      Extremo c(&bus, caso.esid_local, 16, 4);
      envia_crudo(tipo_planta, cabecera(caso.esid_par, caso.ldispositivo_par, caso.lbus_par, 0));
      EXPECT_EQ(c.intercambia(), caso.esperado);
    }
    vacia(0);
  }
}

TEST_F(LinkBus, IncompatibleHastaRegistrarDeNuevo) {
  Bus bus(id_bus, control_k);
  Extremo c(&bus, 3, 16, 4);
  EXPECT_EQ(c.intercambia(), -5);
  envia_crudo(tipo_planta, cabecera(3, 4, 16, 0));
  EXPECT_EQ(c.intercambia(), -3);
  EXPECT_EQ(c.intercambia(), -5);  // sends its header again, nothing waits
  envia_crudo(tipo_planta, cabecera(-3, 4, 16, 0));
  EXPECT_EQ(c.intercambia(), -3);  // a compatible header does not clear it
  envia_crudo(tipo_planta, cabecera(-3, 4, 16, 1));
  EXPECT_EQ(c.intercambia(), -3);
  EXPECT_EQ(clases(tipo_control), "H0 H1 H1");
  // No header expected any more: the queue is not touched.
  envia_crudo(tipo_planta, datos(2, 0, Bytes(16, 7)));
  EXPECT_EQ(c.intercambia(), -3);
  EXPECT_EQ(en_cola(), 1u);
  vacia(0);
  c.registra_de_nuevo();
  // As fresh as a first registration: nothing of the former peer is left.
  EXPECT_EQ(pantalla(bus),
            cabeza_pantalla("Controlador", cola(), "SI") + tabla_sin_par(1, id_disc, 3, 16, 4) + pie_pantalla);
  envia_crudo(tipo_planta, cabecera(-3, 4, 16, 1));
  EXPECT_EQ(c.intercambia(), 1);
}

// A raw peer puts one message on the plant end's receive type, in the handshake or
// with the link up; the exchange that meets it runs with no_enviar so that what the
// end sends shows apart from what it does with the message.
TEST_F(LinkBus, MensajesDelParCrudoPorFase) {
  const Bytes voltaje = flotante(2.5f);
  Bytes larga = cabecera_control(0);
  larga.resize(40, 0);
  struct Caso {
    const char* nombre;
    bool enlazado;
    Bytes mensaje;
    int resultado;
    int error;
    const char* envia_al_tomarlo;
    const char* envia_despues;  // over the next three exchanges
    bool sigue_en_cola;
  };
  const std::vector<Caso> casos = {
      {"saludo: un dato es corto", false, datos(2, 0, voltaje), -5, 0, "", "", false},
      {"saludo: 36 bytes con otra marca", false, cabecera(3, 16, 4, 0, 2, 12345), -5, 0, "", "", false},
      {"saludo: 36 bytes con otra segunda marca", false, cabecera(3, 16, 4, 0, 2, Bus::marca1_fija, 12345), -5, 0,
       "", "", false},
      {"saludo: mas de 36 bytes se toma y se rechaza", false, larga, -5, 0, "", "", false},
      {"saludo: un cierre es corto", false, datos(0, 1, Bytes(4, 0)), -5, 0, "", "", false},
      {"saludo: cabecera sin reconocer", false, cabecera_control(0), 0, 0, "", "H1", false},
      // The link comes up before this end ever acknowledged: it does so at once.
      {"saludo: reconocimiento no nulo cualquiera", false, cabecera_control(2), 0, -6, "H1", "D D", false},
      {"enlace: un dato devuelve el credito", true, datos(2, 0, voltaje), 2, 0, "", "D D", false},
      {"enlace: dato corto se toma y se rechaza", true, datos(2, 0, {}), 0, -6, "", "D", false},
      {"enlace: dato largo queda en la cola", true, datos(2, 0, Bytes(8, 1)), 0, -6, "", "D", true},
      {"enlace: una cabecera es larga y queda", true, cabecera_control(1), 0, -6, "", "D", true},
      {"enlace: cierre", true, datos(0, 1, Bytes(4, 0)), 0, 0, "", "H0", false},
      {"enlace: cierre corto no cierra", true, datos(0, 1, {}), 0, -6, "", "D", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    {
      Bus bus(id_bus, planta_k);
      Extremo p(&bus, -3, 4, 16);
      EXPECT_EQ(p.intercambia(), -5);
      if (caso.enlazado) {
        envia_crudo(tipo_control, cabecera_control(0));
        EXPECT_EQ(p.intercambia(), 0);
        EXPECT_EQ(p.intercambia(), -5);
        envia_crudo(tipo_control, cabecera_control(1));
        EXPECT_EQ(p.intercambia(), 1);  // up, one credit spent, one left
      }
      vacia(tipo_planta);
      envia_crudo(tipo_control, caso.mensaje);
      EXPECT_EQ(p.intercambia(true), caso.resultado);
      EXPECT_EQ(p.error, caso.error);
      if (caso.resultado >= 0 && (caso.resultado & 2)) {
        EXPECT_EQ(Bytes(p.recepcion(), p.recepcion() + 4), voltaje);
      }
      EXPECT_EQ(clases(tipo_planta), caso.envia_al_tomarlo);
      for (int i = 0; i < 3; ++i) p.intercambia();
      EXPECT_EQ(clases(tipo_planta), caso.envia_despues);
      EXPECT_EQ(recibe_crudo(tipo_control).has_value(), caso.sigue_en_cola);
    }
    vacia(0);
  }
}

TEST_F(LinkBus, UnEnvioFallidoDevuelveSuCredito) {
  Par par;
  recorre(par, "PCPCPC");  // the plant end holds one credit
  vacia(0);
  // A queue that takes nothing more, as a full one.
  msqid_ds estado;
  ASSERT_EQ(msgctl(cola(), IPC_STAT, &estado), 0);
  const msglen_t capacidad = estado.msg_qbytes;
  estado.msg_qbytes = 0;
  ASSERT_EQ(msgctl(cola(), IPC_SET, &estado), 0);
  EXPECT_EQ(recorre(par, "PPP"), (std::vector<Resultado_intercambio>{{1, -6}, {1, -6}, {1, -6}}));
  estado.msg_qbytes = capacidad;
  ASSERT_EQ(msgctl(cola(), IPC_SET, &estado), 0);
  // Had the failed sends spent it, no credit would be left now.
  EXPECT_EQ(recorre(par, "PPP"), (std::vector<Resultado_intercambio>{{1, -6}, {0, -6}, {0, -6}}));
}

TEST_F(LinkBus, RegistroYBusqueda) {
  Bus bus(id_bus, planta_k);
  EXPECT_EQ(bus.busca(id_disc), 0);
  Extremo p(&bus, -3, 4, 16);              // registers through its association
  Discretizador ajeno(50, 7777, 2, &bus);  // never associated
  EXPECT_EQ(bus.busca(id_disc), 1);
  EXPECT_EQ(bus.busca(7777), 0);
  int error = 0;
  EXPECT_EQ(bus.lecturaescritura(&ajeno, false, &error), -2);
  EXPECT_EQ(error, 0);
  unsigned char envio[32] = {}, recepcion[32] = {};
  EXPECT_FALSE(bus.registrar(&ajeno, envio, recepcion));
  EXPECT_EQ(bus.busca(7777), 2);
  EXPECT_TRUE(p.registra_de_nuevo());
  EXPECT_EQ(bus.busca(id_disc), 1);
}

// A plant end with id 0 would receive with type 0, which takes any message: it
// must leave the other links' messages alone.
TEST_F(LinkBus, IdNuloNoTomaMensajesDeOtrosEnlaces) {
  Bus bus(id_bus, planta_k);
  CaptureStderr();
  Extremo p(&bus, -3, 4, 16, 2, 50, 0);
  GetCapturedStderr();
  envia_crudo(4102, cabecera(3, 16, 4, 1));
  EXPECT_EQ(p.intercambia(), -5);
  EXPECT_TRUE(recibe_crudo(4102).has_value());
  EXPECT_EQ(vacia(10000).size(), 1u);  // its own header
}

// ------------------------------------------------------- queue and exit

TEST_F(LinkBus, CreaLaColaSoloParaPropietarioYGrupo) {
  {
    Bus bus(id_bus, planta_k);
    ASSERT_NE(cola(), -1);
    msqid_ds estado;
    ASSERT_EQ(msgctl(cola(), IPC_STAT, &estado), 0);
    EXPECT_EQ(estado.msg_perm.mode & 0777 & ~0660, 0u);
    EXPECT_NE(pantalla(bus).find("\tEl bus está preparado: SI"), std::string::npos);
  }
  EXPECT_EQ(cola(), -1);
}

TEST_F(LinkBus, ColaAbiertaAOtrosUsuariosNoSeUsa) {
  msqid_ds estado;
  ASSERT_EQ(msgctl(crea_cola(), IPC_STAT, &estado), 0);
  estado.msg_perm.mode = 0666;
  ASSERT_EQ(msgctl(cola(), IPC_SET, &estado), 0);
  {
    CaptureStderr();
    Bus bus(id_bus, planta_k);
    EXPECT_EQ(GetCapturedStderr(), "ERROR: No se pudo crear la cola de mensajes del bus");
    EXPECT_EQ(pantalla(bus), cabeza_pantalla("Planta", -1, "NO") + pie_pantalla);
    Extremo p(&bus, -3, 4, 16);
    EXPECT_EQ(p.intercambia(), -1);
  }
  // Not its queue: it stays.
  EXPECT_NE(cola(), -1);
}

TEST_F(LinkBus, SalidaSinEnlaceBorraLaCola) {
  {
    Par par;
    recorre(par, "PCP");  // both in the handshake
  }
  EXPECT_EQ(cola(), -1);
}

TEST_F(LinkBus, SalidaEnlazadaCierraCadaEnlaceYDejaLaCola) {
  Par par;
  recorre(par, "PCPCPC");
  par.planta.reset();
  ASSERT_NE(cola(), -1);
  EXPECT_EQ(vacia(tipo_planta), std::vector<Bytes>{datos(0, 1, Bytes(16, 0))});
  // The controller's end did not run again: its link is still up, so it closes too.
  par.control.reset();
  ASSERT_NE(cola(), -1);
  EXPECT_EQ(clases(tipo_control), "D X");
}

TEST_F(LinkBus, CierreDelParVuelveAlSaludoYLaSalidaBorraLaCola) {
  Par par(2, 5);
  recorre(par, "PCPCPC");
  par.planta.reset();
  EXPECT_EQ(par.c.intercambia(), 1);  // its own data goes out; the closing reaches nobody
  EXPECT_EQ(par.c.error, 0);
  EXPECT_EQ(par.c.intercambia(), -5);
  EXPECT_EQ(clases(tipo_control), "D D H0");
  const std::string control = pantalla(*par.control);
  const std::string sin_par = "\nID:\t\t\t\t4101\t\t\t0\nESID:\t\t\t\t3\t\t\t0\nCola:\t\t\t\t2\t\t\t0\n";
  EXPECT_NE(control.find(sin_par), std::string::npos) << control;
  EXPECT_NE(control.find("\nConteo:\t\t\t\t0\t\t\t0\nCabec.Recibida:\t\t\tNO\t\t\tNO"), std::string::npos)
      << control;
  par.control.reset();
  EXPECT_EQ(cola(), -1);
}

// ------------------------------------------- discretizers on the bus

TEST_F(LinkBus, ResultadosQueLevantanLaAlarma) {
  struct Caso {
    const char* nombre;
    tipo_proceso tipo;
    unsigned short modo_cola;
    bool par_incompatible;
    int retorno;
    bool alarma;
  };
  const Caso casos[] = {
      {"bus sin cola", planta_k, 0666, false, -1, true},
      {"par incompatible", planta_k, 0660, true, -3, true},
      {"tipo de proceso desconocido", tipo_proceso(5), 0660, false, -4, false},
      {"el par no llega", planta_k, 0660, false, -5, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    msqid_ds estado;
    ASSERT_EQ(msgctl(crea_cola(), IPC_STAT, &estado), 0);
    estado.msg_perm.mode = caso.modo_cola;
    ASSERT_EQ(msgctl(cola(), IPC_SET, &estado), 0);
    CaptureStderr();
    Bus bus(id_bus, caso.tipo);
    GetCapturedStderr();
    Equipo motor(3, 16, 4);
    Conector c(5);
    Discretizador d(50, id_disc, 2, &bus);
    ASSERT_EQ(cablea(motor, c, d), 0);
    // Acknowledging, so that no further header is expected: every exchange answers -3.
    if (caso.par_incompatible) envia_crudo(tipo_control, cabecera(-3, 4, 16, 1));
    d.rutina();  // not running: only the start's read-only port
    int recibido = 0;
    for (int i = 0; i < 3; ++i) {
      recibido |= motor.periodo();
      d.actualiza();
    }
    recibido |= motor.periodo();
    EXPECT_NE(pantalla(d).find(retorno_en_pantalla(caso.retorno)), std::string::npos);
    EXPECT_EQ(d.obtiene_alarma(), caso.alarma);
    EXPECT_EQ(recibido & 2, 0);
  }
}

TEST_F(LinkBus, AsociadoAntesQueSuDispositivoNoSeRegistra) {
  Bus bus(id_bus, planta_k);
  Equipo motor(3, 16, 4);
  Conector c(5);
  Discretizador d(50, id_disc, 2, &bus);
  EXPECT_EQ(d.asociar(&c), 2);
  EXPECT_EQ(bus.busca(id_disc), 0);
  motor.d.conectar(&c, 1);
  CaptureStderr();
  d.rutina();  // not running: only its set-up
  EXPECT_EQ(GetCapturedStderr(), "AVISO: Discretizador sin conectar a un dispositivo\n");
  d.actualiza();
  EXPECT_NE(pantalla(d).find(retorno_en_pantalla(-2)), std::string::npos);
  EXPECT_TRUE(d.obtiene_alarma());
}

TEST_F(LinkBus, AlDispositivoSoloEnElPeriodoDeLlegada) {
  Bus bus(id_bus, planta_k);
  Equipo motor(3, 16, 4);
  Conector c(5);
  Discretizador d(50, id_disc, 2, &bus);
  ASSERT_EQ(cablea(motor, c, d), 0);
  const Bytes r1(16, 1), r2(16, 2), v1 = flotante(1.5f);
  motor.ofrece(r1);
  motor.periodo();
  envia_crudo(tipo_control, cabecera_control(0));
  d.actualiza();  // the peer's header in; r1 taken from the device
  envia_crudo(tipo_control, cabecera_control(1));
  d.actualiza();  // link up: r1 goes out
  const std::vector<Bytes> saludo = vacia(tipo_planta);
  ASSERT_EQ(saludo.size(), 3u);
  EXPECT_EQ(saludo[2], datos(2, 0, r1));
  d.actualiza();  // nothing moved at its port: the same record again, on the last credit
  EXPECT_EQ(vacia(tipo_planta), std::vector<Bytes>{datos(1, 0, r1)});

  envia_crudo(tipo_control, datos(2, 0, v1));
  d.actualiza();  // v1 arrives and is handed over in this same period
  EXPECT_NE(pantalla(d).find("\nEscribe a dispositivo:\t\tSI\n"), std::string::npos);
  motor.ofrece(r2);
  EXPECT_EQ(motor.periodo(), 3);
  EXPECT_EQ(motor.llega, v1);
  d.actualiza();  // it handed over and took nothing: no send, though a credit is left
  EXPECT_TRUE(vacia(tipo_planta).empty());
  EXPECT_EQ(motor.periodo(), 1);  // nothing new reaches the device
  d.actualiza();
  EXPECT_EQ(vacia(tipo_planta), std::vector<Bytes>{datos(1, 0, r2)});
}

TEST_F(LinkBus, DosDiscretizadoresEnMarchaCierranElLazo) {
  Bus planta(id_bus, planta_k), control(id_bus, control_k);
  Equipo motor(3, 16, 4), regulador(-3, 4, 16);
  Conector cp(5), cc(6);
  Discretizador dp(50, id_disc, 2, &planta), dc(50, id_disc, 2, &control);
  ASSERT_EQ(cablea(motor, cp, dp), 0);
  ASSERT_EQ(cablea(regulador, cc, dc), 0);
  const Bytes registro = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, orden = flotante(-3.25f);
  motor.ofrece(registro);
  regulador.ofrece(orden);
  ASSERT_EQ(dp.inicia(), 0);
  ASSERT_EQ(dc.inicia(), 0);
  bool registro_llego = false, orden_llego = false;
  EXPECT_TRUE(espera([&] {
    if (regulador.periodo() & 2) registro_llego = regulador.llega == registro;
    if (motor.periodo() & 2) orden_llego = motor.llega == orden;
    return registro_llego && orden_llego;
  }));
  detiene(dp);
  detiene(dc);
  EXPECT_FALSE(dp.obtiene_alarma());
  EXPECT_FALSE(dc.obtiene_alarma());
}

// -------------------------------------------------- motor hardware HW1

TEST_F(LinkBus, AsociacionDeFormaFijaYSuTraza) {
  struct Caso {
    const char* nombre;
    int esid;
    unsigned ldispositivo, lbus;
    int resultado;
  };
  const Caso casos[] = {
      {"forma fija", 3, 4, 16, 1},
      {"sin tipo de enlace", 0, 4, 16, 2},
      {"sin bytes hacia el dispositivo", 3, 0, 16, 3},
      {"el tipo mas negativo, que no tiene opuesto", INT_MIN, 4, 16, 1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Bus bus(id_bus, planta_k);
    Discretizador_HW1 h(50, id_disc, caso.esid, caso.ldispositivo, caso.lbus, 2, &bus);
    CaptureStdout();
    EXPECT_EQ(h.asociar(), caso.resultado);
    EXPECT_EQ(GetCapturedStdout(), "///////////////////// err = " + std::to_string(caso.resultado) + "\n\n");
    EXPECT_EQ(bus.busca(id_disc), caso.resultado == 1 ? 1 : 0);
    if (caso.resultado == 1 && caso.esid == 3) {
      EXPECT_NE(pantalla(h).find("\n\tesid:\t\t\t\t\t-3\n"), std::string::npos);
      CaptureStdout();
      EXPECT_EQ(h.asociar(), 4);  // port 1 exists
      EXPECT_EQ(GetCapturedStdout(), "///////////////////// err = 4\n\n");
    }
  }
}

TEST_F(LinkBus, MotorHW1EnviaSuLecturaFija) {
  Bus planta(id_bus, planta_k), control(id_bus, control_k);
  Discretizador_motorcc_HW1 motor(50, id_disc, 2, &planta);
  CaptureStdout();
  EXPECT_EQ(motor.asociar(), 1);
  EXPECT_EQ(GetCapturedStdout(), "///////////////////// err = 1\n\n");
  Equipo regulador(-3, 4, 16);
  Conector c(5);
  Discretizador d(50, id_disc, 2, &control);
  ASSERT_EQ(cablea(regulador, c, d), 0);
  const Bytes lectura = {0x00, 0x60, 0x6a, 0xc3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // -234.375
  int periodos = 0;
  while (periodos < 20 && (regulador.periodo() & 2) == 0) {
    motor.actualiza();
    d.actualiza();
    ++periodos;
  }
  ASSERT_LT(periodos, 20);
  EXPECT_EQ(regulador.llega, lectura);
  EXPECT_FALSE(motor.obtiene_alarma());
}

TEST_F(LinkBus, MotorHW1SinControladorSoloDejaSuCabecera) {
  Bus planta(id_bus, planta_k);
  Discretizador_motorcc_HW1 motor(50, id_disc, 2, &planta);
  CaptureStdout();
  motor.asociar();
  GetCapturedStdout();
  for (int i = 0; i < 3; ++i) motor.actualiza();
  EXPECT_NE(pantalla(motor).find(retorno_en_pantalla(-5)), std::string::npos);
  EXPECT_FALSE(motor.obtiene_alarma());
  const std::vector<Bytes> enviados = vacia(tipo_planta);
  ASSERT_EQ(enviados.size(), 1u);
  const plantilla_datos_discretizador_sv h = como_cabecera(enviados[0]);
  EXPECT_EQ(h.esid, -3);
  EXPECT_EQ(h.Ldispositivo, 4u);
  EXPECT_EQ(h.Lbus, 16u);
  EXPECT_EQ(Bytes(enviados[0].begin() + 33, enviados[0].end()), Bytes(3, 0));  // padding
  EXPECT_EQ(en_cola(), 0u);
}

// ---------------------------------------------------------------- screens

TEST_F(LinkBus, PantallaSinDiscretizadoresYConUno) {
  Bus bus(id_bus, control_k);
  EXPECT_EQ(pantalla(bus), cabeza_pantalla("Controlador", cola(), "SI") + pie_pantalla);
  Extremo c(&bus, 3, 16, 4);
  EXPECT_EQ(pantalla(bus),
            cabeza_pantalla("Controlador", cola(), "SI") + tabla_sin_par(1, id_disc, 3, 16, 4) + pie_pantalla);
  // Its base-class report is the device section alone.
  CaptureStdout();
  bus.propiedades_base();
  EXPECT_EQ(GetCapturedStdout(),
            "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 3101 | Freq muestreo: 0 Hz | Periodo: 0 seg."
            "\n Tiempo ejecución: 0 seg. \nEjecutable: NO | Ejecución: NO | Pausa: NO | Alarma: NO\n");
}

TEST_F(LinkBus, PantallaConDosDiscretizadoresLeeUnaPalabraEntreEllos) {
  const int id_cola = crea_cola();
  const Resultado r = ejecuta(fixture("bus_pantalla"), "uno dos\n", puesto);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.errores, "");
  EXPECT_EQ(r.salida, cabeza_pantalla("Planta", id_cola, "SI") + tabla_sin_par(1, 4301, -3, 4, 16) +
                          "\n\n<<Introduzca cualquier texto para continuar>>" + tabla_sin_par(2, 4302, -1, 4, 12) +
                          pie_pantalla + "siguiente: dos\n");
  // It left without a link: its queue went with it.
  EXPECT_EQ(cola(), -1);
}
// --------------------------------------------- discretizers without a bus

TEST(LinkDiscretizador, AvisosDeConstruccion) {
  CaptureStderr();
  Discretizador d(50, 0, 0, nullptr);
  EXPECT_EQ(GetCapturedStderr(),
            "AVISO: Discretizador con id = 0. La comunicación no será efectiva\n"
            "AVISO: Cola en discretizador nula. Se asigna valor 1");
  CaptureStderr();
  Discretizador_HW2 h(50, 0, 3, 4, 16);
  EXPECT_EQ(GetCapturedStderr(), "AVISO: Discretizador con id = 0. La comunicación no será efectiva\n");
}

TEST(LinkDiscretizador, Pantalla) {
  Equipo motor(3, 16, 4);
  Conector c(5);
  CaptureStderr();
  Discretizador d(50, 4101, 0, nullptr);
  GetCapturedStderr();
  ASSERT_EQ(cablea(motor, c, d), 0);
  EXPECT_EQ(pantalla(d),
            "\n\n-------- PROPIEDADES DEL DISCRETIZADOR ------------------------------\n\n"
            "\nParámetros del discretizador"
            "\n\tid:\t\t\t\t\t4101"
            "\n\tesid:\t\t\t\t\t-3"
            "\n\tTamaño de cola:\t\t\t\t1"
            "\n\tFrecuencia de muestreo:\t\t\t50"
            "\n\tesid:\t\t\t\t\t-3"
            "\n\tTamaño de paquete hacia el dispositivo:\t4"
            "\n\tTamaño de paquete hacia el bus:\t\t16"
            "\n\nError del Bus:\t\t\t\t0"
            "\nCodigo de retorno del Bus:\t\t0"
            "\nEscribe a dispositivo:\t\tNO"
            "\nCondición de alarma:\t\tNO"
            "\n\nInformación: la condición de alarma se activa por incompatibilidad con el otro"
            "\n             discretizador al otro lado del bus o por no poder haberse"
            "\n             habilitado una línea en el sistema de cola de mensajes"
            "\n---------------------------------------------------------------------");
  // Its base-class report: port 1 toward the device, then the device section.
  CaptureStdout();
  d.propiedades_base();
  EXPECT_EQ(GetCapturedStdout(),
            "\nPROPIEDADES DEL CONECTABLE:\nPuerto\tesid\tAsignado\tlentrada\tlsalida\tsal\tSolo lectura\n"
            "1\t-3\t\tSI\t\t4\t16\t0\tNO\n"
            "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 4101 | Freq muestreo: 50 Hz | Periodo: 0.02 seg."
            "\n Tiempo ejecución: 0 seg. \nEjecutable: SI | Ejecución: NO | Pausa: NO | Alarma: NO\n");
}

// a: association with the connector; n: without one; c: port 1 onto the connector.
TEST(LinkDiscretizador, ResultadosDeAsociar) {
  struct Caso {
    const char* nombre;
    bool dispositivo_conectado;
    unsigned lentrada, lsalida;  // of the device's port
    std::string pasos;
    std::vector<int> resultados;
    bool tamanos_fijos = false;  // preset sizes (4 to the bus, 16 to the device), no preset type
  };
  const std::vector<Caso> casos = {
      {"con la forma del dispositivo", true, 16, 4, "a", {0}},
      {"antes que el dispositivo", false, 16, 4, "a", {2}},
      {"sin conector ni forma fija", true, 16, 4, "n", {2}},
      {"dos veces, puerto 1 sin conectar", true, 16, 4, "aa", {0, 4}},
      {"dos veces, puerto 1 ya conectado", true, 16, 4, "aca", {0, 3}},
      {"un dispositivo que solo recibe", true, 0, 4, "a", {3}},
      // The empty direction's buffer takes its preset size, so port 1 can be made.
      {"solo recibe, con tamanos fijos", true, 0, 4, "ac", {0}, true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Equipo dispositivo(3, caso.lentrada, caso.lsalida);
    Conector c(5);
    std::unique_ptr<Discretizador> d;
    if (caso.tamanos_fijos)
      d = std::make_unique<Discretizador_HW2>(50, 4101, 0, 4, 16);
    else
      d = std::make_unique<Discretizador>(50, 4101, 2, nullptr);
    if (caso.dispositivo_conectado) dispositivo.d.conectar(&c, 1);
    std::vector<int> resultados;
    for (char paso : caso.pasos) {
      if (paso == 'c')
        EXPECT_EQ(d->conectar(&c, 1), 0);  // port 1 fits the device's port
      else
        resultados.push_back(d->asociar(paso == 'a' ? &c : nullptr));
    }
    EXPECT_EQ(resultados, caso.resultados);
  }
}

TEST(LinkDiscretizador, SinBusNoEntregaNadaAlDispositivo) {
  Equipo regulador(-3, 4, 16);
  Conector c(5);
  Discretizador d(50, 4001, 2, nullptr);
  ASSERT_EQ(cablea(regulador, c, d), 0);
  ASSERT_EQ(d.inicia(), 0);
  int recibido = 0;
  EXPECT_TRUE(espera([&] {
    recibido |= regulador.periodo();
    return d.obtiene_tiempo() >= 5;
  }));
  detiene(d);
  recibido |= regulador.periodo();
  EXPECT_EQ(recibido & 2, 0);
  EXPECT_FALSE(d.obtiene_alarma());
}

// The motor controller's port 1 is (-3, 4 out, 16 in); nothing else fits.
TEST(LinkDiscretizador, MotorHW2SoloConLaFormaDelControlador) {
  struct Caso {
    const char* nombre;
    int esid;
    unsigned lsale, llega;
    int resultado;
  };
  const Caso casos[] = {
      {"la del controlador", -3, 4, 16, 0},
      {"tipo opuesto", 3, 4, 16, 2},
      {"longitudes cruzadas", -3, 16, 4, 2},
      {"registro mas corto", -3, 4, 12, 2},
      {"otro tipo", -2, 4, 16, 2},
  };
  const Bytes lectura = {0x00, 0x40, 0x9c, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 78.125
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Equipo regulador(caso.esid, caso.lsale, caso.llega);
    Conector c(5);
    Discretizador_motorcc_HW2 motor(50, 4901);
    regulador.d.conectar(&c, 1);
    EXPECT_EQ(motor.asociar(&c), caso.resultado);
    EXPECT_EQ(motor.conectar(&c, 1) == 0, caso.resultado == 0);
    motor.actualiza();
    const bool recibido = (regulador.periodo() & 2) != 0;
    EXPECT_EQ(recibido, caso.resultado == 0);
    if (recibido) {
      EXPECT_EQ(regulador.llega, lectura);
    }
  }
}

TEST(LinkDiscretizador, MotorHW2EnMarchaDaSuLecturaFija) {
  Equipo regulador(-3, 4, 16);
  Conector c(5);
  Discretizador_motorcc_HW2 motor(50, 4901);
  ASSERT_EQ(cablea(regulador, c, motor), 0);
  regulador.ofrece(flotante(6.0f));
  EXPECT_EQ(regulador.periodo() & 2, 0);  // not started: nothing offered yet
  ASSERT_EQ(motor.inicia(), 0);
  EXPECT_TRUE(espera([&] { return (regulador.periodo() & 2) != 0; }));
  detiene(motor);
  EXPECT_EQ(regulador.llega, (Bytes{0x00, 0x40, 0x9c, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(motor.obtiene_alarma());
}

}  // namespace

// ---------------------------------------------------------- leftovers of a crashed run

// A queue that holds what a run which ended without closing left (its messages from a
// process that no longer runs): the bus takes them out before its first handshake, so no
// stale header passes for the peer's. A queue whose last sender or last receiver still runs
// (this test's own process here) is in use and stays as it is.
TEST_F(LinkBus, RestosDeUnaEjecucionQueNoCerro) {
  struct Caso {
    const char* nombre;
    bool remitente_vive;
    bool receptor_vive;
    unsigned quedan;
  } const casos[] = {
      {"sender and receiver gone", false, false, 0},
      {"the last sender runs", true, false, 2},
      {"the last receiver runs", false, true, 1},
  };
  const Bytes restos = cabecera_control(0);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ASSERT_NE(crea_cola(), -1);
    if (caso.remitente_vive) {
      envia_crudo(tipo_control, restos);
      envia_crudo(tipo_control, restos);
    } else {
      const pid_t hijo = fork();
      ASSERT_NE(hijo, -1);
      if (hijo == 0) {
        Bytes m(sizeof(long) + restos.size());
        std::memcpy(m.data(), &tipo_control, sizeof tipo_control);
        std::memcpy(m.data() + sizeof(long), restos.data(), restos.size());
        const bool enviados = msgsnd(cola(), m.data(), restos.size(), IPC_NOWAIT) == 0 &&
                              msgsnd(cola(), m.data(), restos.size(), IPC_NOWAIT) == 0;
        _exit(enviados ? 0 : 1);
      }
      int estado = -1;
      ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
      ASSERT_EQ(estado, 0);
    }
    if (caso.receptor_vive) {
      ASSERT_TRUE(recibe_crudo(tipo_control).has_value());
    }
    {
      Bus bus(id_bus, planta_k);
      EXPECT_EQ(en_cola(), caso.quedan);
    }
    EXPECT_EQ(cola(), -1);  // no link was up: the bus removed it
  }
}
