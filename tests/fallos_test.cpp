#include <gtest/gtest.h>
#include <signal.h>
#include <sys/msg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/catalogo.h"
#include "apoyo/hilos.h"
#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The programs under the faults a lab meets: a stranger flooding a pair's queue, a peer
// killed at any point of its life, a user typing anything, a working directory that goes
// away. Every stream of faults is seeded.
namespace {

const std::string retorno_del_bus = "Codigo de retorno del Bus:\t\t";


// ---------------------------------------------------------------- the queue, raw

// A message as a stranger with access to the queue sends it: any type, any size, random
// bytes; with a flag word, when given and the body reaches it.
bool envia(int cola, long tipo, std::size_t largo, std::mt19937& azar, int bandera = -1) {
  std::vector<unsigned char> mensaje(sizeof(long) + largo);
  std::memcpy(mensaje.data(), &tipo, sizeof tipo);
  for (std::size_t i = sizeof(long); i < mensaje.size(); ++i) mensaje[i] = static_cast<unsigned char>(azar());
  if (bandera >= 0 && largo >= 8) {
    const std::uint32_t palabra = static_cast<std::uint32_t>(bandera);
    std::memcpy(mensaje.data() + sizeof(long) + 4, &palabra, sizeof palabra);
  }
  return msgsnd(cola, mensaje.data(), largo, IPC_NOWAIT) == 0;
}

struct Leido {
  long tipo;
  std::size_t cuerpo;
  std::uint32_t bandera;  // the word after the count word
};

// Takes every message of one type (0: of any type) out of the queue, oldest first.
std::vector<Leido> vacia(int cola, long tipo) {
  std::vector<unsigned char> mensaje(sizeof(long) + 8192);
  std::vector<Leido> leidos;
  for (;;) {
    const ssize_t n = msgrcv(cola, mensaje.data(), 8192, tipo, IPC_NOWAIT | MSG_NOERROR);
    if (n < 0) return leidos;
    Leido l{0, static_cast<std::size_t>(n), 0};
    std::memcpy(&l.tipo, mensaje.data(), sizeof l.tipo);
    if (n >= 8) std::memcpy(&l.bandera, mensaje.data() + sizeof(long) + 4, 4);
    leidos.push_back(l);
  }
}

// One of the pair's types, and the longest body the flood puts on it.
struct Blanco {
  long tipo;
  std::size_t largo_max;
};

// n messages, half of them on the pair's types, the rest on types nobody reads, which
// are added to ajenos. On the pair's types they look like data or closing messages cut
// short (flag word 0 or 1, when they reach it). Sends that find the queue full are
// simply lost, as a stranger's. Returns how many got in on the pair's types.
unsigned inunda(int cola, std::mt19937& azar, unsigned n, const std::vector<Blanco>& del_par,
                std::set<long>& ajenos) {
  unsigned al_par = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (azar() % 2 == 0) {
      const Blanco& b = del_par[azar() % del_par.size()];
      if (envia(cola, b.tipo, azar() % (b.largo_max + 1), azar, static_cast<int>(azar() % 2))) ++al_par;
      continue;
    }
    long tipo;
    do tipo = 1 + static_cast<long>(azar() % 30000);
    while (std::any_of(del_par.begin(), del_par.end(), [&](const Blanco& b) { return b.tipo == tipo; }));
    ajenos.insert(tipo);
    envia(cola, tipo, azar() % 1025, azar);
  }
  return al_par;
}

}  // namespace

// ---------------------------------------------------------------- flood

// A stranger floods the tank pair's queue, first while the plant waits alone for its
// peer, then while the two exchange. On the pair's own types the handshake takes any
// message and refuses all but a header with the right markers; a linked end takes and
// refuses a message shorter than its data message. A longer one would stay at the head
// of its type for good, as a restarted peer's header does, and one of the right size is
// a data or closing message, not a malformed one: the linked flood sends neither. The
// junk on types nobody reads fills the queue, so that the pair's sends fail for a while;
// the stranger's own reader takes it back after each flood.
TEST(Fallos, UnExtranoInundaLaColaDeUnParYElParSigueIntercambiando) {
  const int id_bus = 3701;
  // sim_deposito's options: its connector to the discretizer, the bus.
  const unsigned conector_planta = 4, bus_planta = 6;
  // reg_deposito's.
  const unsigned conector_control = 1, bus_control = 7;
  // Data bodies: the count and flag words, then a float command or a 16-byte tank record.
  const long a_planta = 4701, a_control = 14701;
  const std::size_t dato_a_planta = 8 + 4, dato_a_control = 8 + 16;

  Par par(programa("sim_deposito"), programa("reg_deposito"), id_bus);
  ASSERT_TRUE(par.en_menu());
  const int cola = par.puesto.cola(id_bus);
  ASSERT_NE(cola, -1);
  std::mt19937 azar(id_bus);
  std::set<long> ajenos;
  const auto retira_ajenos = [&] {
    for (long tipo : ajenos) vacia(cola, tipo);
  };

  inicia_todos(par.planta);
  EXPECT_GT(inunda(cola, azar, 400, {{a_planta, 64}, {a_control, 64}}, ajenos), 0u);
  retira_ajenos();
  inicia_todos(par.control);
  // Had a piece of junk passed for a header, the link would be incompatible or never up.
  ASSERT_TRUE(espera_texto(par.planta, bus_planta, enlace_activo));
  ASSERT_TRUE(espera_texto(par.control, bus_control, enlace_activo));
  ASSERT_TRUE(espera_numero(par.planta, conector_planta, escrituras, 1, 10));
  ASSERT_TRUE(espera_numero(par.control, conector_control, escrituras, 1, 10));

  // Spread over a few periods, so that the junk meets the pair's own messages.
  unsigned al_par = 0;
  for (int ronda = 0; ronda < 20; ++ronda) {
    al_par += inunda(cola, azar, 25, {{a_planta, dato_a_planta - 1}, {a_control, dato_a_control - 1}}, ajenos);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(al_par, 0u);
  retira_ajenos();

  // Both discretizers go on handing records to their devices, a second's worth each.
  const long long entregas_planta = numero(muestra(par.planta, conector_planta), escrituras, 1);
  const long long entregas_control = numero(muestra(par.control, conector_control), escrituras, 1);
  EXPECT_TRUE(espera_numero(par.planta, conector_planta, escrituras, 1, entregas_planta + 50));
  EXPECT_TRUE(espera_numero(par.control, conector_control, escrituras, 1, entregas_control + 50));
  for (Programa* p : {&par.planta, &par.control}) {
    const std::string bus = muestra(*p, p == &par.planta ? bus_planta : bus_control);
    EXPECT_NE(bus.find(enlace_activo), std::string::npos) << bus;
    EXPECT_NE(bus.find("Incompatible: NO"), std::string::npos) << bus;
  }
  const std::string menu_planta = actualiza_lista(par.planta), menu_control = actualiza_lista(par.control);
  EXPECT_EQ(estados(menu_planta, "discretizador_dep"), "SI SI NO NO");
  EXPECT_EQ(estados(menu_planta, "Depósito"), "SI SI NO NO");
  EXPECT_EQ(estados(menu_control, "Discretizador controlador"), "SI SI NO NO");
  EXPECT_EQ(estados(menu_control, "Controlador deposito"), "SI SI NO NO");

  sale_escalonado(par.planta, "PLANTA", par.control, "CONTROL", bus_control, par.puesto, id_bus);
  EXPECT_EQ(par.planta.errores() + par.control.errores(), "");

  // Nothing of the junk reached the tank: every inflow it took is the controller's, which
  // asks for its maximum 0.05 while the level is below the set point 1.
  const Datos datos = lee_datos(par.puesto.ruta() + "/PLANTA_ID8701.dat");
  ASSERT_FALSE(datos.filas.empty());
  const int entrada = datos.columna("Caudal entrada"), alarma = datos.columna("Alarma");
  for (const std::vector<std::string>& fila : datos.filas) {
    ASSERT_EQ(fila.size(), 6u);
    EXPECT_TRUE(fila[entrada] == "0" || fila[entrada] == "0.05") << fila[entrada];
    EXPECT_EQ(fila[alarma], "0");
  }
}

// ---------------------------------------------------------------- a peer killed

namespace {

// One end of the motor pair as the tests drive it.
struct Lado {
  const char* proceso;
  // General menu options: the connector whose second column counts what the discretizer
  // hands to the device, the discretizer, the bus.
  unsigned conector, discretizador, bus;
  const char* nombre_discretizador;
  const char* nombre_dispositivo;
  long tipo_envio;
  std::size_t cuerpo;  // of its data and closing messages: count and flag words, payload
};
const Lado planta_motor{"PLANTA", 4, 5, 6, "Discretizador motor", "Motor", 14101, 8 + 16};
const Lado control_motor{"CONTROL", 1, 3, 7, "Discretizador controlador", "Controlador motorcc", 4101, 8 + 4};

}  // namespace

// The motor pair with one end killed at a point of its life; the other end lives on and
// leaves through its console. A killed process sends and removes nothing, so what is
// left is the survivor's doing: with no link up it removes the queue, with its link up
// it leaves it to the peer, holding what it sent that nobody took and its closing message.
TEST(Fallos, UnParConUnExtremoMuertoDeUnGolpe) {
  enum Momento { antes_del_enlace, en_el_saludo, enlazados };
  struct Caso {
    const char* nombre;
    Momento momento;
    const Lado& muere;
    const Lado& queda;
  } casos[] = {
      {"antes del enlace, la planta", antes_del_enlace, planta_motor, control_motor},
      {"en el saludo, el controlador", en_el_saludo, control_motor, planta_motor},
      {"enlazados, el controlador", enlazados, control_motor, planta_motor},
      {"enlazados, la planta", enlazados, planta_motor, control_motor},
  };
  const int id_bus = 3101;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Par par(programa("sim_motor"), programa("reg_motor"), id_bus);
    ASSERT_TRUE(par.en_menu());
    Programa& muere = &caso.muere == &planta_motor ? par.planta : par.control;
    Programa& queda = &caso.queda == &planta_motor ? par.planta : par.control;

    switch (caso.momento) {
      case antes_del_enlace:
        // Its queue is built, none of its devices ever ran.
        mata(muere);
        inicia_todos(queda);
        EXPECT_TRUE(espera_texto(queda, caso.queda.discretizador, retorno_del_bus + "-5\n"));
        EXPECT_NE(muestra(queda, caso.queda.bus).find("Cabec.Recibida:\t\t\tNO\t\t\tNO"), std::string::npos);
        break;
      case en_el_saludo:
        // Alone, its header out and nothing back.
        inicia_todos(muere);
        ASSERT_TRUE(espera_texto(muere, caso.muere.discretizador, retorno_del_bus + "-5\n"));
        mata(muere);
        inicia_todos(queda);
        // The survivor takes that header and waits for ever for the answer to its own.
        EXPECT_TRUE(espera_texto(queda, caso.queda.bus, "Cabec.Recibida:\t\t\tSI\t\t\tNO"));
        break;
      case enlazados: {
        inicia_todos(muere);
        inicia_todos(queda);
        ASSERT_TRUE(espera_numero(muere, caso.muere.conector, escrituras, 1, 10));
        ASSERT_TRUE(espera_numero(queda, caso.queda.conector, escrituras, 1, 10));
        mata(muere);
        // The link stays up. Within a few periods the survivor has taken what the dead
        // end sent and spent its credits; 25 of its periods later it only fails to receive.
        const double muerto = refresca(queda, caso.queda.discretizador).tiempo;
        EXPECT_TRUE(espera([&] { return refresca(queda, caso.queda.discretizador).tiempo > muerto + 0.5; },
                           std::chrono::milliseconds(100)));
        EXPECT_NE(muestra(queda, caso.queda.discretizador).find("Error del Bus:\t\t\t\t-6\n" + retorno_del_bus + "0\n"),
                  std::string::npos);
        const std::string bus = muestra(queda, caso.queda.bus);
        EXPECT_NE(bus.find(enlace_activo), std::string::npos) << bus;
        EXPECT_NE(bus.find("Conteo:\t\t\t\t0\t"), std::string::npos) << bus;
        break;
      }
    }

    // The survivor's console answers and its devices run on.
    const std::string menu = actualiza_lista(queda);
    EXPECT_EQ(estados(menu, caso.queda.nombre_discretizador), "SI SI NO NO");
    EXPECT_EQ(estados(menu, caso.queda.nombre_dispositivo), "SI SI NO NO");
    EXPECT_TRUE(sale(queda, caso.queda.proceso));
    EXPECT_EQ(queda.termina(), 0);
    EXPECT_EQ(queda.errores(), "");

    if (caso.momento != enlazados) {
      EXPECT_EQ(par.puesto.retira_colas(), std::vector<int>{});
      continue;
    }
    // Data messages, at most its window plus the credits the dead end's last messages
    // gave back, then the closing message.
    const int cola = par.puesto.cola(id_bus);
    ASSERT_NE(cola, -1);
    const std::vector<Leido> dejados = vacia(cola, 0);
    ASSERT_FALSE(dejados.empty());
    EXPECT_LE(dejados.size(), 5u);
    for (std::size_t i = 0; i < dejados.size(); ++i) {
      EXPECT_EQ(dejados[i].tipo, caso.queda.tipo_envio) << i;
      EXPECT_EQ(dejados[i].cuerpo, caso.queda.cuerpo) << i;
      EXPECT_EQ(dejados[i].bandera, i + 1 == dejados.size() ? 1u : 0u) << i;
    }
    EXPECT_EQ(par.puesto.retira_colas(), std::vector<int>{id_bus});
  }
}

// ---------------------------------------------------------------- anything typed

namespace {

// What a user may type at any prompt: options most often, negative and huge numbers,
// decimals, letters, empty lines, and rarely a 0: a device menu is left only with it,
// and at the general menu it ends the run, as end of input does.
std::string tecleo(std::uint32_t semilla, unsigned respuestas) {
  const char* const enormes[] = {"4294967296", "99999999999999999999999", "-99999999999999999999", "1e39",
                                 "-1e39", "340282366920938463463374607431768211457"};
  const char* const letras[] = {"a", "xyz", "Salir", "q!", "ñ", "--"};
  std::mt19937 azar(semilla);
  std::ostringstream texto;
  for (unsigned i = 0; i < respuestas; ++i) {
    const unsigned clase = azar() % 40;
    if (clase == 0)
      texto << 0;
    else if (clase < 16)
      texto << 1 + azar() % (azar() % 2 == 0 ? 4 : 16);  // the first options of a screen, or any
    else if (clase < 21)
      texto << '-' << 1 + azar() % 100000;
    else if (clase < 26)
      texto << enormes[azar() % 6];
    else if (clase < 31)
      texto << 1 + azar() % 1000 << '.' << azar() % 100;
    else if (clase < 36)
      texto << letras[azar() % 6];
    texto << '\n';  // alone, the rest of the time: an empty line
  }
  return texto.str();
}

// Standard error with every text removed that a user's answers may bring about: the
// watchdog's, when it finds no future to wait on.
std::string errores_ajenos(std::string errores) {
  const std::string futuro = "\n Se ha interceptado una excepción con std::future. Mensaje: ";
  for (std::size_t i; (i = errores.find(futuro)) != std::string::npos;) {
    const std::size_t fin = errores.find('\n', i + futuro.size());
    errores.erase(i, fin == std::string::npos ? std::string::npos : fin + 1 - i);
  }
  return errores;
}

class FallosConsola : public testing::TestWithParam<ProgramaDelSistema> {};

}  // namespace

// Every program's console fed a few hundred seeded answers at once, then end of input,
// in a few runs, since a 0 at the general menu may end a run early. Whatever the answers
// started, changed or stopped, the program leaves in order and alone.
TEST_P(FallosConsola, CualquierRespuestaYLuegoFinDeEntrada) {
  const ProgramaDelSistema& c = GetParam();
  const std::string binario = programa(c.programa);
  const std::string final = std::string("\n\nSalida del menú\n\nSalida del programa ") + c.proceso + "\n";
  std::uint32_t semilla = 0;
  for (const char* letra = c.programa; *letra != '\0'; ++letra)
    semilla = semilla * 31 + static_cast<unsigned char>(*letra);

  for (std::uint32_t corrida = 0; corrida < 4; ++corrida) {
    SCOPED_TRACE("seed " + std::to_string(semilla + corrida));
    Puesto puesto(buses(c));
    const Resultado r = ejecuta(binario, tecleo(semilla + corrida, 300), puesto);
    EXPECT_EQ(r.estado, 0);
    EXPECT_TRUE(r.salida.size() >= final.size() &&
                r.salida.compare(r.salida.size() - final.size(), final.size(), final) == 0)
        << r.salida.substr(r.salida.size() > 2000 ? r.salida.size() - 2000 : 0);
    EXPECT_EQ(errores_ajenos(r.errores), "");
    // No peer ever came: the queue went with the program.
    EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Programas, FallosConsola, testing::ValuesIn(programas_del_sistema),
                         [](const testing::TestParamInfo<ProgramaDelSistema>& info) {
                           return std::string(info.param.programa);
                         });

// ---------------------------------------------------------------- the directory goes

// The tank plant's working directory is removed while its recorder runs: stopping the
// recorder cannot write the file, says so, and the program goes on.
TEST(Fallos, SinDirectorioDeTrabajoElGrabadorLoDiceYElProgramaSigue) {
  const unsigned grabador = 7;
  Puesto puesto({3701});
  Programa planta(programa("sim_deposito"), puesto);
  ASSERT_TRUE(planta.espera(indicador_general));
  inicia_todos(planta);
  ASSERT_TRUE(espera_numero(planta, grabador, " Filas creadas: ", 0, 5));
  std::filesystem::remove_all(puesto.ruta());
  ASSERT_FALSE(std::filesystem::exists(puesto.ruta()));

  planta.responde(std::to_string(grabador) + "\n", indicador_dispositivo);
  EXPECT_NE(planta.responde("3\n", indicador_dispositivo).find("Deteniendo > ID8701\n"), std::string::npos);
  planta.responde("0\n", indicador_general);
  const std::string menu = actualiza_lista(planta);
  EXPECT_EQ(estados(menu, "Grabador"), "SI NO NO NO");
  EXPECT_EQ(estados(menu, "Depósito"), "SI SI NO NO");

  EXPECT_TRUE(sale(planta, "PLANTA"));
  EXPECT_EQ(planta.termina(), 0);
  EXPECT_EQ(planta.errores(), "ERROR: No se pudo escribir el archivo de datos PLANTA_ID8701.dat\n");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}
