#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apoyo/catalogo.h"
#include "apoyo/programa.h"

// Every program of the system as a user first meets it: its general menu, starting
// everything, and leaving, each in a working directory of its own.
namespace {

// The first general menu, every device stopped and nothing run yet, up to its prompt.
std::string primer_menu(const ProgramaDelSistema& c) {
  std::string menu =
      "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n"
      "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
  unsigned opcion = 0;
  for (const FilaInicial& f : c.filas)
    menu += "  " + std::to_string(++opcion) + ")\t" + std::to_string(f.id) + "\t" + std::to_string(f.hz) + "\t\t" +
            (f.hz != 0 ? "SI" : "NO") + " NO NO NO\t0\t" + f.nombre + "\n";
  return menu + "\n\n  " + std::to_string(opcion + 1) + ") Iniciar todos los dispositivos \n  " +
         std::to_string(opcion + 2) + ") Actualizar lista \n\n  0) Salir del programa\n\n" + indicador_general;
}

std::string salida(const ProgramaDelSistema& c, const char* detencion) {
  return std::string("\n\nDeteniendo hilos... ") + detencion + "\n\nSalida del menú\n\nSalida del programa " +
         c.proceso + "\n";
}

class TodosLosProgramas : public ::testing::TestWithParam<ProgramaDelSistema> {};

}  // namespace

// At the end of standard input the program leaves as after the answer 0.
TEST_P(TodosLosProgramas, PrimeraPantallaYSalidaAlFinDeLaEntrada) {
  const ProgramaDelSistema& c = GetParam();
  Puesto puesto(buses(c));
  const Resultado r = ejecuta(programa(c.programa), "", puesto);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, c.previo + primer_menu(c) + salida(c, "ya estaban detenidos"));
  EXPECT_EQ(r.errores, "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // no peer: the queue goes with the process
}

TEST_P(TodosLosProgramas, IniciarTodosYSalirConTodoEnMarcha) {
  const ProgramaDelSistema& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Tabla, TodosLosProgramas, ::testing::ValuesIn(programas_del_sistema),
                         [](const ::testing::TestParamInfo<ProgramaDelSistema>& info) {
                           return std::string(info.param.programa);
                         });
