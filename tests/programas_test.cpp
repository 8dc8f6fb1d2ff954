#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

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
