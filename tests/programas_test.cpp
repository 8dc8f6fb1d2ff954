#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// Every program of the system as a user first meets it: its general menu, starting
// everything, and leaving, each in a working directory of its own.
namespace {

struct Fila {
  int id;
  unsigned hz;  // 0: a connector or the bus, which can never be started
  const char* nombre;
};

struct Caso {
  const char* programa;
  int bus;  // 0: the program opens no queue
  std::vector<Fila> filas;
  std::vector<int> inicio;  // the ids that start all announces, in order
  const char* proceso;
  const char* previo;  // printed before the first menu
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.programa; }

const Caso casos[] = {
    {"sim_deposito",
     3701,
     {{2601, 1, "Coef_descarga"},
      {2603, 200, "Depósito"},
      {7702, 0, "Conector coef_descarga"},
      {7701, 0, "conector dep_dis"},
      {4701, 50, "discretizador_dep"},
      {3701, 0, "Bus"},
      {8701, 10, "Grabador"}},
     {2601, 2603, 4701, 8701},
     "PLANTA",
     ""},
    {"reg_deposito",
     3701,
     {{6701, 0, "conector control-discret"},
      {6702, 0, "conector consigna-control"},
      {4701, 50, "Discretizador controlador"},
      {1701, 50, "Controlador deposito"},
      {5701, 20, "Watchdog-deposito"},
      {2701, 1, "Consigna de entrada"},
      {3701, 0, "Bus"}},
     {4701, 1701, 5701, 2701},
     "CONTROL",
     ""},
    {"sim_motor",
     3101,
     {{2102, 10, "Par_resistente"},
      {2103, 500, "Motor"},
      {6102, 0, "conector par_mot"},
      {6101, 0, "conector mot_dis"},
      {4101, 50, "Discretizador motor"},
      {3101, 0, "Bus"}},
     {2102, 2103, 4101},
     "PLANTA",
     ""},
    {"reg_motor",
     3101,
     {{6101, 0, "conector control-motor"},
      {6102, 0, "conector consigna-control"},
      {4101, 50, "Discretizador controlador"},
      {1101, 50, "Controlador motorcc"},
      {5101, 20, "Watchdog-motorcc"},
      {2101, 1, "Consigna de entrada"},
      {3101, 0, "Bus"}},
     {4101, 1101, 5101, 2101},
     "CONTROL",
     ""},
    {"sim_carro",
     3501,
     {{2501, 20, "Rozamiento"},
      {2503, 500, "Carro"},
      {7502, 0, "conector roz_car"},
      {7501, 0, "conector car_dis"},
      {4501, 50, "discretizador_car"},
      {3501, 0, "Bus"},
      {8501, 10, "Grabador"}},
     {2501, 2503, 4501, 8501},
     "PLANTA",
     ""},
    {"reg_carro",
     3501,
     {{6503, 0, "conector control-carro"},
      {6501, 0, "conector voltaje-control"},
      {6502, 0, "conector conteo-control"},
      {4501, 50, "Discretizador controlador"},
      {1501, 50, "Controlador carro"},
      {5501, 20, "Watchdog-carro"},
      {2501, 1, "Consigna de voltaje"},
      {2502, 1, "Consigna de conteo"},
      {3501, 0, "Bus"}},
     {4501, 1501, 5501, 2501, 2502},
     "CONTROL",
     ""},
    {"sim_amortiguador",
     3201,
     {{2201, 30, "perturbacion"},
      {2202, 100, "calzada"},
      {2203, 500, "amortiguador"},
      {7203, 0, "conector calzada-amort"},
      {7201, 0, "conector amort-discret"},
      {7202, 0, "conector per-amort"},
      {4201, 50, "Discretizador amortiguador"},
      {3201, 0, "Bus"},
      {8201, 10, "Grabador"}},
     {2201, 2202, 2203, 4201, 8201},
     "PLANTA",
     ""},
    {"reg_amortiguador",
     3201,
     {{6201, 0, "conector control-discret"},
      {6202, 0, "conector consigna-control"},
      {4201, 50, "Discretizador controlador"},
      {1201, 50, "Controlador amortiguador"},
      {5201, 10, "Watchdog-amortiguador"},
      {2201, 1, "Consigna de entrada"},
      {3201, 0, "Bus"}},
     {4201, 1201, 5201, 2201},
     "CONTROL",
     ""},
    {"sim_motor_amortiguador",
     3301,
     {{2102, 10, "Par_resistente"},
      {2103, 500, "Motor"},
      {6102, 0, "conector par_mot"},
      {6101, 0, "conector mot_dis"},
      {4301, 50, "Discretizador motor"},
      {2201, 30, "perturbacion"},
      {2202, 100, "calzada"},
      {2203, 500, "amortiguador"},
      {6203, 0, "conector calzada-amort"},
      {6201, 0, "conector amort-discret"},
      {6202, 0, "conector per-amort"},
      {4302, 50, "Discretizador amortiguador"},
      {3301, 0, "Bus"}},
     {2102, 2103, 4301, 2201, 2202, 2203, 4302},
     "PLANTA",
     ""},
    {"reg_motor_amortiguador",
     3301,
     {{6301, 0, "conector discretizador-motor"},
      {6302, 0, "conector consigna-motor"},
      {4301, 50, "Discretizador motor"},
      {1301, 50, "Controlador motor"},
      {2301, 1, "Consigna motor"},
      {6303, 0, "conector discretizador-amort"},
      {6304, 0, "conector consigna-amort"},
      {4302, 50, "Discretizador amortiguador"},
      {1302, 50, "Controlador amortiguador"},
      {2302, 1, "Consigna amortiguador"},
      {5301, 10, "Watchdog"},
      {3301, 0, "Bus"}},
     {4301, 1301, 2301, 4302, 1302, 2302, 5301},
     "CONTROL",
     ""},
    {"sim_motor_hw1",
     3801,
     {{4801, 50, "Discretizador motor HW1"}, {3801, 0, "Bus"}},
     {4801},
     "PLANTA",
     "///////////////////// err = 1\n\n"},
    {"reg_motor_hw1",
     3801,
     {{6801, 0, "conector control-motor"},
      {6802, 0, "conector consigna-control"},
      {4801, 50, "Discretizador controlador"},
      {1801, 50, "Controlador motorcc"},
      {5801, 20, "Watchdog-motorcc"},
      {2801, 1, "Consigna de entrada"},
      {8801, 10, "Grabador"},
      {3801, 0, "Bus"}},
     {4801, 1801, 5801, 2801, 8801},
     "CONTROL",
     ""},
    {"reg_motor_hw2",
     0,
     {{6901, 0, "conector control-motor"},
      {6902, 0, "conector consigna-control"},
      {4901, 50, "Discretizador controlador HW2"},
      {1901, 50, "Controlador motorcc"},
      {5901, 20, "Watchdog-motorcc"},
      {2901, 1, "Consigna de entrada"},
      {8901, 10, "Grabador"}},
     {4901, 1901, 5901, 2901, 8901},
     "CONTROL",
     ""},
    {"sim_motor_abierto",
     3001,
     {{2001, 1, "Voltaje_entrada"},
      {2002, 10, "Par_resistente"},
      {2003, 500, "Motor"},
      {6001, 0, "conector vol_mot"},
      {6003, 0, "conector par_mot"},
      {6002, 0, "conector mot_dis"},
      {4001, 50, "Discretizador motor"},
      {3001, 0, "Bus"}},
     {2001, 2002, 2003, 4001},
     "PLANTA",
     ""},
    {"sim_carro_abierto",
     3401,
     {{2402, 1, "Voltaje_entrada"},
      {2401, 20, "Rozamiento"},
      {2403, 500, "Carro"},
      {7403, 0, "conector vol_car"},
      {7402, 0, "conector roz_car"},
      {7401, 0, "conector car_dis"},
      {4401, 50, "discretizador_car"},
      {3401, 0, "Bus"},
      {8401, 10, "Grabador"}},
     {2402, 2401, 2403, 4401, 8401},
     "PLANTA",
     ""},
    {"sim_deposito_abierto",
     3601,
     {{2602, 1, "Caudal entrada"},
      {2603, 5, "Fluctuacion"},
      {2604, 5, "Sumador"},
      {2601, 20, "Coef_descarga"},
      {2603, 200, "Depósito"},
      {7604, 0, "Conector suma-dep"},
      {7602, 0, "Conector caudal-suma"},
      {7603, 0, "Conector fluctuacion-suma"},
      {7605, 0, "Conector coef_descarga"},
      {7601, 0, "Conector dep_dis"},
      {4601, 50, "discretizador_dep"},
      {3601, 0, "Bus"},
      {8601, 10, "Grabador1"},
      {8602, 10, "Grabador2"}},
     {2602, 2603, 2604, 2601, 2603, 4601, 8601, 8602},
     "PLANTA",
     ""},
};

// The first general menu, every device stopped and nothing run yet, up to its prompt.
std::string primer_menu(const Caso& c) {
  std::string menu =
      "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n"
      "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
  unsigned opcion = 0;
  for (const Fila& f : c.filas)
    menu += "  " + std::to_string(++opcion) + ")\t" + std::to_string(f.id) + "\t" + std::to_string(f.hz) + "\t\t" +
            (f.hz != 0 ? "SI" : "NO") + " NO NO NO\t0\t" + f.nombre + "\n";
  return menu + "\n\n  " + std::to_string(opcion + 1) + ") Iniciar todos los dispositivos \n  " +
         std::to_string(opcion + 2) + ") Actualizar lista \n\n  0) Salir del programa\n\n" + indicador_general;
}

std::string salida(const Caso& c, const char* detencion) {
  return std::string("\n\nDeteniendo hilos... ") + detencion + "\n\nSalida del menú\n\nSalida del programa " +
         c.proceso + "\n";
}

std::vector<int> buses(const Caso& c) { return c.bus != 0 ? std::vector<int>{c.bus} : std::vector<int>{}; }

class TodosLosProgramas : public ::testing::TestWithParam<Caso> {};

bool acaba_en(const std::string& texto, const std::string& final) {
  return texto.size() >= final.size() && texto.compare(texto.size() - final.size(), final.size(), final) == 0;
}

// Where a program is when the signal comes.
struct Senal {
  int numero;
  const char* nombre;
  bool en_menu_de_dispositivo;  // else at the general menu
} const senales[] = {
    {SIGINT, "SIGINT_en_el_menu_general", false},
    {SIGTERM, "SIGTERM_en_un_menu_de_dispositivo", true},
};

// A program's data files: one per recorder row, named after the process kind and its id.
struct Archivo {
  unsigned opcion;
  std::string nombre;
};

std::vector<Archivo> archivos(const Caso& c) {
  std::vector<Archivo> lista;
  for (unsigned i = 0; i < c.filas.size(); ++i)
    if (std::string(c.filas[i].nombre).rfind("Grabador", 0) == 0)
      lista.push_back({i + 1, std::string(c.proceso) + "_ID" + std::to_string(c.filas[i].id) + ".dat"});
  return lista;
}

// True when every thread of the process but its first blocks the three signals that end a
// program: only the console's thread may take them.
bool solo_la_consola_toma_las_senales(pid_t pid) {
  const unsigned long bloqueadas = (1ul << (SIGINT - 1)) | (1ul << (SIGTERM - 1)) | (1ul << (SIGHUP - 1));
  const std::string tareas = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& tarea : std::filesystem::directory_iterator(tareas)) {
    if (tarea.path().filename() == std::to_string(pid)) continue;
    std::ifstream estado(tarea.path() / "status");
    for (std::string linea; std::getline(estado, linea);)
      if (linea.rfind("SigBlk:", 0) == 0 && (std::stoul(linea.substr(7), nullptr, 16) & bloqueadas) != bloqueadas)
        return false;
  }
  return true;
}

class SenalEnCadaPrograma : public ::testing::TestWithParam<std::tuple<Caso, Senal>> {};

}  // namespace

// At the end of standard input the program leaves as after the answer 0.
TEST_P(TodosLosProgramas, PrimeraPantallaYSalidaAlFinDeLaEntrada) {
  const Caso& c = GetParam();
  Puesto puesto(buses(c));
  const Resultado r = ejecuta(programa(c.programa), "", puesto);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, c.previo + primer_menu(c) + salida(c, "ya estaban detenidos"));
  EXPECT_EQ(r.errores, "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // no peer: the queue goes with the process
}

TEST_P(TodosLosProgramas, IniciarTodosYSalirConTodoEnMarcha) {
  const Caso& c = GetParam();
  Puesto puesto(buses(c));
  Programa p(programa(c.programa), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  std::string anuncio = "\nArrancando todos los dispositivos...\n";
  for (int id : c.inicio) anuncio += "Iniciando > ID" + std::to_string(id) + "  \n";
  const std::string inicio = p.responde(std::to_string(c.filas.size() + 1) + "\n", indicador_general);
  EXPECT_EQ(inicio.substr(0, inicio.find("\n\nMENU GENERAL")), anuncio);

  EXPECT_EQ(p.responde("0\n", salida(c, "OK")), salida(c, "OK"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(p.errores(), "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Tabla, TodosLosProgramas, ::testing::ValuesIn(casos),
                         [](const ::testing::TestParamInfo<Caso>& info) { return std::string(info.param.programa); });

// Ctrl-C, kill or a closed terminal with every device running: the program leaves exactly
// as after the answer 0, wherever the user was. Its recorders write their files and, with
// no link up, its queue goes.
TEST_P(SenalEnCadaPrograma, SaleComoConLaRespuestaCero) {
  const Caso& c = std::get<0>(GetParam());
  const Senal& s = std::get<1>(GetParam());
  Puesto puesto(buses(c));
  Programa p(programa(c.programa), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  inicia_todos(p);
  EXPECT_TRUE(solo_la_consola_toma_las_senales(p.pid()));
  // The rows each recorder has taken so far: its file holds at least these.
  std::vector<long long> filas;
  for (const Archivo& a : archivos(c)) {
    EXPECT_TRUE(espera_numero(p, a.opcion, "Filas creadas: ", 0, 1));
    filas.push_back(numero(muestra(p, a.opcion), "Filas creadas: "));
  }
  if (s.en_menu_de_dispositivo) p.responde("1\n", indicador_dispositivo);

  const std::string cierre = p.recibe_senal(s.numero, salida(c, "OK"));
  if (s.en_menu_de_dispositivo)
    EXPECT_TRUE(acaba_en(cierre, indicador_general + salida(c, "OK"))) << cierre;
  else
    EXPECT_EQ(cierre, salida(c, "OK"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(p.errores(), "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  for (std::size_t i = 0; i < archivos(c).size(); ++i) {
    const Datos datos = lee_datos(puesto.ruta() + "/" + archivos(c)[i].nombre);
    EXPECT_EQ(datos.cabecera.size(), 2u) << archivos(c)[i].nombre;
    EXPECT_GE(static_cast<long long>(datos.filas.size()), filas[i]) << archivos(c)[i].nombre;
  }
}

INSTANTIATE_TEST_SUITE_P(Tabla, SenalEnCadaPrograma,
                         ::testing::Combine(::testing::ValuesIn(casos), ::testing::ValuesIn(senales)),
                         [](const ::testing::TestParamInfo<std::tuple<Caso, Senal>>& info) {
                           return std::string(std::get<0>(info.param).programa) + "_" +
                                  std::get<1>(info.param).nombre;
                         });

// An answer still being typed when the terminal closes is not applied: the voltage screen
// of sim_carro_abierto leaves without storing it, so it never shows the new value.
TEST(Senales, UnValorAMedioEscribirNoSeAplica) {
  Puesto puesto({3401});
  Programa p(programa("sim_carro_abierto"), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  p.responde("1\n", indicador_dispositivo);
  p.responde("1\n", indicador_pantalla);
  p.responde("1\n", "Introduzca nuevo valor constante -> ");
  ASSERT_TRUE(p.teclea("9"));
  const std::string cierre = p.recibe_senal(SIGHUP, "\n\nSalida del programa PLANTA\n");
  EXPECT_EQ(cierre.find("PROPIEDADES DEL DISPOSITIVO NUMERO CONSTANTE"), std::string::npos) << cierre;
  EXPECT_TRUE(acaba_en(cierre, "\n\nDeteniendo hilos... ya estaban detenidos\n\nSalida del menú\n\nSalida del programa PLANTA\n"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}
